/*
 * Paints a menu card by hand and fades it between a resting and a highlighted look. Pointer and
 * focus events call animateHover, the animation writes its progress into m_hover, and each step
 * asks for a repaint in which colours and opacities are mixed by that one number. The highlight
 * lasts as long as either the pointer or the keyboard focus is on the card. Layout is computed
 * anew in each paint from the current width and the item's texts.
 */
#include "screens/settings/settings_card.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr int padding = 24;
constexpr qreal cardRadius = 18;
constexpr int boxSide = 52;
constexpr int glyphSize = 24;
constexpr int arrowSize = 16;
constexpr int titleSize = 17;
constexpr int descriptionSize = 13;
constexpr int cardHeight = 112;
constexpr std::chrono::milliseconds hoverTime{180};

// Linear and without clamping, so t is expected to lie between 0 and 1: mix(0.08, 0.18, 0.5) gives
// 0.13.
qreal mix(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

// Alpha is mixed along with the three colours, so a faint white can turn into a stronger item
// colour in one smooth run.
QColor mixColour(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(mix(from.redF(), to.redF(), t)), float(mix(from.greenF(), to.greenF(), t)),
                            float(mix(from.blueF(), to.blueF(), t)), float(mix(from.alphaF(), to.alphaF(), t)));
}

} // namespace

SettingsCard::SettingsCard(SettingsItem item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(int(hoverTime.count()));
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
    // The parameter is taken by value, so passing the member makes a copy first and the move back
    // into it loses nothing. The call is here for the accessible texts and the tooltip.
    setItem(m_item);
}

void SettingsCard::setItem(SettingsItem item)
{
    m_item = std::move(item);
    setAccessibleName(m_item.title);
    setAccessibleDescription(m_item.description);
    setToolTip(m_item.description);
    update();
}

QSize SettingsCard::sizeHint() const
{
    return {360, cardHeight};
}

QSize SettingsCard::minimumSizeHint() const
{
    return {200, cardHeight};
}

// Starts from the progress reached so far, which avoids a jump when the direction changes midway.
// Leaving at 0.4, for example, fades from 0.4 to 0, still over the full 180 ms.
void SettingsCard::animateHover(bool hovered)
{
    m_hovered = hovered;
    m_animation->stop();
    m_animation->setStartValue(m_hover);
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->start();
}

void SettingsCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    animateHover(true);
}

void SettingsCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // With the focus still here the highlight stays, and m_hovered stays true; focusOutEvent then
    // ends it.
    if (!hasFocus())
        animateHover(false);
}

// Keyboard focus shows the same tint as the pointer.
void SettingsCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Skipped if the pointer has already lit the card, so the running fade is not started over.
    if (!m_hovered)
        animateHover(true);
}

void SettingsCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // While the pointer is still over the card, leaveEvent is the one to end the highlight.
    if (!underMouse())
        animateHover(false);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_hover;
    // Half of the 1.2 wide outline falls outside its path, so the box is drawn in by 0.6 to keep
    // the stroke within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, cardRadius, cardRadius);
    painter.fillPath(
        shape, mixColour(style::withOpacity(style::colour::white, 0.02), style::withOpacity(m_item.colour, 0.07), t));
    painter.setPen(QPen(
        mixColour(style::withOpacity(style::colour::white, 0.07), style::withOpacity(m_item.colour, 0.60), t), 1.2));
    painter.drawPath(shape);

    const QRectF icon(padding, (height() - boxSide) / 2.0, boxSide, boxSide);
    QPainterPath iconShape;
    iconShape.addRoundedRect(icon, style::radius::iconBox, style::radius::iconBox);
    painter.fillPath(iconShape, style::withOpacity(m_item.colour, mix(0.08, 0.18, t)));
    // (52 - 24) / 2 = 14 on each side centres the glyph in its box.
    const qreal inset = (boxSide - glyphSize) / 2.0;
    paintIcon(painter, icon.adjusted(inset, inset, -inset, -inset), m_item.icon,
              style::withOpacity(m_item.colour, mix(0.60, 1.0, t)));

    const qreal arrowLeft = width() - padding - arrowSize;
    paintIcon(painter, QRectF(arrowLeft, (height() - arrowSize) / 2.0, arrowSize, arrowSize), AppIcon::arrowForward,
              style::withOpacity(m_item.colour, mix(0.3, 1.0, t)));

    // At the hinted width of 360 the icon box ends at 76 and the text starts at 96. The arrow
    // starts at 320, which leaves 320 - 12 - 96 = 212 for the text.
    const qreal textLeft = icon.right() + 20;
    const qreal textWidth = arrowLeft - 12 - textLeft;
    QFont titleFont = style::bodyFont(titleSize, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const QFont descriptionFont = style::bodyFont(descriptionSize);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF descriptionMetrics(descriptionFont);
    const qreal lineHeight = descriptionSize * 1.4;
    // The height of 1000 is just ample room for measuring, so that the wrapped text is limited by
    // its width alone.
    const QRectF descriptionBounds = descriptionMetrics.boundingRect(
        QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap | Qt::AlignLeft, m_item.description);
    // The measured height is turned into a line count, capped at two, and then into 18.2 per line.
    // A description of three lines therefore reserves 36.4, the same as one of two.
    const qreal descriptionHeight
        = std::min(2.0, std::ceil(descriptionBounds.height() / descriptionMetrics.height())) * lineHeight;
    // Title, a gap of 4 and description are centred as one block, so a card with a one-line
    // description starts its title lower.
    qreal y = (height() - titleMetrics.height() - 4 - descriptionHeight) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(style::withOpacity(style::colour::white, mix(0.70, 1.0, t)));
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_item.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 4;
    painter.setFont(descriptionFont);
    painter.setPen(style::withOpacity(style::colour::white, 0.35));
    painter.drawText(QRectF(textLeft, y, textWidth, descriptionHeight), Qt::TextWordWrap | Qt::AlignLeft,
                     m_item.description);
}

// Enter opens it too, as on the other buttons of the pages.
void SettingsCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shows the button pressed and then emits the usual click signals, so listeners need no
        // separate path for the key. The return keeps the base class from handling the key as
        // well.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
