/*
 * Paints a round toggle whose look is driven by one number, m_activeness, running from 0 for
 * inactive to 1 for active. setActive changes the logical state at once and starts an animation
 * that moves the number; each step repaints the button and its parent, which reads glowColour. A
 * click does not change the state here: the owner has to call setActive.
 */
#include "screens/room/room_control_button.h"

#include "components/style/app_style.h"
#include "screens/room/room_paint.h"
#include "screens/room/room_style.h"

#include <QPainter>
#include <QVariantAnimation>

RoomControlButton::RoomControlButton(QRgb colour, AppIcon icon, AppIcon inactiveIcon, QWidget *parent)
    : QAbstractButton(parent)
    , m_colour(QColor::fromRgba(colour))
    , m_icon(icon)
    , m_inactiveIcon(inactiveIcon)
    , m_change(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    m_change->setDuration(roomstyle::duration::colourChangeMs);
    connect(m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_activeness = value.toReal();
        update();
        // The glow lies outside the button's own rectangle and is painted by the parent, so the
        // parent has to repaint at each step as well.
        if (parentWidget())
            parentWidget()->update();
    });
}

QSize RoomControlButton::sizeHint() const
{
    return {roomstyle::size::controlButton, roomstyle::size::controlButton};
}

void RoomControlButton::setActive(bool active)
{
    // Owners may repeat the same state on every refresh; returning here keeps a running change
    // from starting over.
    if (active == m_active)
        return;
    m_active = active;
    m_change->stop();
    // Starts from the value reached so far, so a change turned back midway does not jump: switched
    // off at 0.4, it runs from 0.4 to 0.
    m_change->setStartValue(m_activeness);
    m_change->setEndValue(active ? 1.0 : 0.0);
    m_change->start();
}

void RoomControlButton::setIcons(AppIcon icon, AppIcon inactiveIcon)
{
    m_icon = icon;
    m_inactiveIcon = inactiveIcon;
    update();
}

void RoomControlButton::setDescription(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

QColor RoomControlButton::glowColour() const
{
    return roompaint::controlGlow(m_colour, m_activeness);
}

void RoomControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    roompaint::setControlPenAndBrush(painter, m_colour, m_activeness);
    painter.drawEllipse(circle);
    // Only the colour fades. shownIcon follows m_active, so the icon itself swaps at the first
    // repaint after setActive.
    const QColor iconColour = roompaint::mix(style::withOpacity(style::colour::white, 0.5), m_colour, m_activeness);
    const qreal icon = roomstyle::size::controlIcon;
    paintIcon(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), shownIcon(),
              iconColour);
    if (hasFocus())
        roompaint::paintFocusRing(painter, circle, circle.width() / 2);
}
