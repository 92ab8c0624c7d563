/*
 * Paints a tinted icon over a round wash that follows pointer and press. Enter and leave events
 * animate m_hover between 0 and 1, and paintEvent turns it into the strength of the wash. The
 * icon, its colour and its size can change at any time; each setter asks for a repaint.
 */
#include "components/buttons/icon_button.h"

#include "components/style/app_style.h"

#include <QPainter>
#include <QVariantAnimation>

IconButton::IconButton(AppIcon icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_colour(Qt::white)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by a click, so the focus ring does not appear after a mouse
    // press.
    setFocusPolicy(Qt::TabFocus);
    m_hoverAnimation->setDuration(int(style::duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
}

void IconButton::setIcon(AppIcon icon)
{
    m_icon = icon;
    update();
}

void IconButton::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void IconButton::setIconSize(int size)
{
    m_iconSize = size;
    // The size hint is derived from the icon size, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void IconButton::setDescription(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

QSize IconButton::sizeHint() const
{
    const int side = m_iconSize + 2 * style::spacing::s;
    return {side, side};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hoverAnimation->stop();
    // Starts from the present value, so a pointer that leaves and returns during a fade causes no
    // jump.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(1.0);
    m_hoverAnimation->start();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(0.0);
    m_hoverAnimation->start();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // The largest centred circle: a 60 by 40 widget gets one of 40 px, starting at x = 10.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    // A press shows 0.16 at once, whatever the hover state; otherwise the wash follows the fade,
    // 0.04 at m_hover 0.5.
    const qreal wash = isDown() ? 0.16 : 0.08 * m_hover;
    if (wash > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(m_colour.rgba(), wash));
        painter.drawEllipse(circle);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(style::colour::blue), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    QColor colour = m_colour;
    // Scales the alpha of a copy, so m_colour is intact when the button is enabled again.
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.38f);
    // The glyph keeps m_iconSize even when the layout makes the button larger.
    const QRectF glyph((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    paintIcon(painter, glyph, m_icon, colour);
}
