/*
 * Covers its parent with a dimming layer, centres one card on it and takes mouse and keyboard
 * until it is answered. open() remembers the focused widget and moves the focus inside. Clicks
 * outside, Escape and callers all end in done(), which hides the layer, gives the focus back,
 * emits finished and schedules deletion. m_closed makes finished go out once, whether from done()
 * or from the destructor.
 */
#include "components/feedback/modal_barrier.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/feedback/feedback_style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

ModalBarrier::ModalBarrier(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("modalBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

ModalBarrier::~ModalBarrier()
{
    if (!m_closed) {
        m_closed = true;
        emit finished(dismissed);
    }
}

void ModalBarrier::setCard(QWidget *card)
{
    m_card = card;
    m_card->setParent(this);
    placeCard();
}

void ModalBarrier::setDefaultButton(QPushButton *button)
{
    if (m_default)
        m_default->setDefault(false);
    m_default = button;
    if (m_default)
        m_default->setDefault(true);
}

void ModalBarrier::open()
{
    m_previousFocus = QApplication::focusWidget();
    // Shown before the button is tested, because isVisible() is false while a parent is hidden.
    show();
    raise();
    if (m_default && m_default->isVisible() && m_default->isEnabled())
        m_default->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    announceDialog(this);
}

void ModalBarrier::done(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    hide();
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    emit finished(result);
    // Deferred, so that slots still running on finished can use the barrier.
    deleteLater();
}

void ModalBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(feedbackstyle::barrier));
}

void ModalBarrier::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void ModalBarrier::placeCard()
{
    if (!m_card)
        return;
    // 40 stays free at each side. A 400 wide parent leaves 320, so a card asking for 600 gets 320.
    // A 300 wide one leaves 220, and the minimum of 280 drops to 220 as well, which keeps the
    // lower bound from passing the upper.
    const int available = qMax(0, width() - 2 * 40);
    const int cardWidth = qBound(qMin(feedbackstyle::dialogMinWidth, available), m_card->sizeHint().width(),
                                 qMin(feedbackstyle::dialogMaxWidth, available));
    int cardHeight = m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    cardHeight = qMin(cardHeight, qMax(0, height() - 2 * 24));
    m_card->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
}

void ModalBarrier::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dismissOnOutsideClick && (!m_card || !m_card->geometry().contains(event->position().toPoint())))
        done(dismissed);
}

void ModalBarrier::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(dismissed);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; with Shift, Ctrl or
    // Alt held the button is not pressed.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_default && m_default->isVisible()
        && m_default->isEnabled()) {
        m_default->click();
        return;
    }
    // Nothing behind the barrier sees the keyboard.
    event->accept();
}

bool ModalBarrier::focusNextPrevChild(bool next)
{
    // Tab moves only between the card's own controls.
    QList<QWidget *> chain;
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            chain.append(widget);
    }
    if (chain.isEmpty())
        return true;
    const qsizetype index = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    // Wraps at both ends: with 3 controls, going back from index 0 gives (0 + 2) % 3 = 2. If the
    // focus is outside the chain, it goes to the first control.
    const qsizetype target = index < 0 ? 0 : (index + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
