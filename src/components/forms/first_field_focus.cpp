/*
 * Moves the keyboard to a form's first control when its page is first shown. An event filter on
 * the page waits for the Show event, hands over to focusFirstField and then removes itself.
 */
#include "components/forms/first_field_focus.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

// Watches the page until its first show.
class FirstShow : public QObject
{
public:
    FirstShow(QWidget *page, QWidget *field)
        : QObject(page)
        , m_field(field)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            // The QPointer is null when the field was destroyed before the page was shown.
            if (m_field && m_field->isVisible())
                focusFirstField(m_field);
            // Not a plain delete, because the filter is still inside its own eventFilter.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_field;
};

} // namespace

void focusFirstFieldOnOpen(QWidget *page, QWidget *field)
{
    // The page is the filter's parent, so the filter also goes with a page that is never shown.
    new FirstShow(page, field);
}

void focusFirstField(QWidget *field)
{
    if (!field || !field->isEnabled())
        return;
    if (field->focusPolicy() & Qt::TabFocus) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A group of controls (the platform chips, the settings cards): its first Tab stop.
    for (QWidget *next = field->nextInFocusChain(); next && next != field && field->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
