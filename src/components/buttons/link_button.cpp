/*
 * Paints a text button in layers: wash, border, focus ring, then label. Pointer events animate
 * m_hover, which sets the strength of the wash, while the style passed to the constructor fixes
 * the padding, border and wash colour. An optional EntryFade supplies an opacity for everything
 * painted; it repaints the button itself as it advances. Label and font setters also announce new
 * geometry, because the size hint is measured from them.
 */
#include "components/buttons/link_button.h"

#include "components/animation/entry_fade.h"

#include <QPainter>
#include <QVariantAnimation>

LinkButton::LinkButton(const QString &label, const style::LinkButtonStyle &buttonStyle, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(buttonStyle)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(style::bodyFont(style::fontSize::body));
    m_hoverAnimation->setDuration(int(style::duration::hover.count()));
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
}

void LinkButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void LinkButton::setTextFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
}

void LinkButton::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    update();
}

void LinkButton::setFadeIn(std::chrono::milliseconds delay)
{
    // Only the first call creates a fade; later calls change neither the delay nor the progress.
    if (!m_fade)
        m_fade = new EntryFade(this, delay);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra 2 px make up for the 1 px that paintEvent takes off each side. The border width is
    // not added, so it comes out of the padding.
    return {metrics.horizontalAdvance(text()) + 2 * m_style.paddingHorizontal + 2,
            metrics.height() + 2 * m_style.paddingVertical};
}

QSize LinkButton::minimumSizeHint() const
{
    // Keeps layouts from squeezing the button below the width of its label.
    return sizeHint();
}

void LinkButton::animateHover(qreal to)
{
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(to);
    m_hoverAnimation->start();
}

void LinkButton::enterEvent(QEnterEvent *event)
{
    animateHover(1.0);
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent *event)
{
    animateHover(0.0);
    QAbstractButton::leaveEvent(event);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_fade)
        painter.setOpacity(m_fade->opacity());
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the height gives fully rounded ends.
    const qreal radius = box.height() / 2;
    const qreal wash = isDown() ? 0.12 : 0.08 * m_hover;
    painter.setPen(Qt::NoPen);
    if (wash > 0) {
        painter.setBrush(style::withOpacity(m_style.foreground, wash));
        painter.drawRoundedRect(box, radius, radius);
    }
    if (m_style.borderWidth > 0) {
        const qreal w = m_style.borderWidth;
        painter.setPen(QPen(QColor::fromRgba(m_style.borderColour), w));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the width and its radius
        // shrinks as much: a border of 4 uses an inset of 2, which keeps the outer edge on box.
        painter.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
    }
    if (hasFocus()) {
        QPen focus(style::withOpacity(style::colour::white, 0.85), 1.5, Qt::DashLine);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        // Leaves a gap inside the border: with a border of 2 the inset is 5, and a radius of 19
        // becomes 14. On a very low button the radius stops at 0 instead of going negative.
        const qreal inset = m_style.borderWidth + 3;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                                qMax(0.0, radius - inset));
    }
    painter.setFont(font());
    painter.setPen(m_textColour);
    painter.drawText(box, Qt::AlignCenter, text());
}
