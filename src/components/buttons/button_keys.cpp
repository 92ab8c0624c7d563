/*
 * Turns a plain Enter press on a focused button into a click, through one event filter on the
 * application object. Events it does not use return false and go on as usual.
 */
#include "components/buttons/button_keys.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>

ButtonKeys::ButtonKeys(QObject *parent)
    : QObject(parent)
{
}

void ButtonKeys::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The filter is a direct child of the application, so finding one there means it is already
    // installed.
    if (!app || app->findChild<ButtonKeys *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ButtonKeys(app));
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift+Enter and the like mean something else to the widget that has them.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // An ignored key press is also offered to parent widgets, so the button must hold the focus
    // itself.
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return false;
    button->click();
    return true;
}
