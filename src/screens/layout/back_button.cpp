/*
 * Paints a framed arrow with the translated word for "back" beside it, on top of the click and key
 * handling of QAbstractButton. retranslate() stores the word as the button's text, sizeHint()
 * measures it and paintEvent() draws it. Those last two must agree on padding, box and gap, or the
 * word is cut off. Hover is kept in a flag, while pressed and focus states are asked of the base
 * as it paints.
 */
#include "screens/layout/back_button.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "screens/layout/layout_style.h"

#include <QPainter>

namespace {
constexpr int kIconSize = 16;
constexpr int kPadding = 6;
} // namespace

BackButton::BackButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("topBarBack"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void BackButton::retranslate()
{
    const QString label = appTexts().general().back();
    setText(label);
    setAccessibleName(label);
    // A new word may have another width, so the layout has to ask for the size hint again; the
    // repaint alone would keep the old width.
    updateGeometry();
    update();
}

QSize BackButton::sizeHint() const
{
    const int box = layoutstyle::size::backBox;
    // From left to right: 6 px padding, the box, the gap, the word and 6 px padding. The height is
    // the box plus 12.
    return {2 * kPadding + box + style::spacing::s + fontMetrics().horizontalAdvance(text()), box + 2 * kPadding};
}

void BackButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BackButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pressed wins over hovered: the fill is 0.1 white while held down and 0.06 on hover alone.
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(style::colour::white, isDown() ? 0.1 : 0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.8), 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The 1.2 px pen reaches 0.6 px beyond its path, so the ring is drawn 1 px inside the edge
        // to stay whole.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    const qreal box = layoutstyle::size::backBox;
    // A 1 px pen is centred on its path, so the half pixel puts the line on whole pixels. The path
    // starts at 6.5 and is box - 1 wide, so the stroke covers exactly 6 to 6 + box.
    const QRectF frame(kPadding + 0.5, (height() - box) / 2 + 0.5, box - 1, box - 1);
    painter.setPen(QPen(QColor::fromRgba(layoutstyle::colour::backBox), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 6, 6);
    // The glyph's arrow sits left of its box's centre; nudge it back.
    const QRectF glyph(frame.center().x() - kIconSize / 2.0 + 2, frame.center().y() - kIconSize / 2.0, kIconSize,
                       kIconSize);
    paintIcon(painter, glyph, AppIcon::arrowBackIos, QColor::fromRgba(style::colour::white));
    painter.setPen(QColor::fromRgba(style::colour::white));
    painter.setFont(font());
    // The word gets all the width right of the gap; at the hinted size that is its own width plus
    // 6.5 px.
    const QRectF label(frame.right() + style::spacing::s, 0, width() - frame.right() - style::spacing::s, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
