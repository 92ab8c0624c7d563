/*
 * Measures and paints a conversation as a card: the avatar on the left, the name over the message
 * in the middle, the time over the tick on the right. layOutRow() breaks the texts into lines and
 * computes the rectangles relative to the row's own corner; paintRow() moves the painter to the
 * row and draws from that result without breaking the texts again. Both must therefore use the
 * same fonts and line heights. A null dot or status rectangle means that the row has none.
 */
#include "screens/chat/conversation_tile.h"

#include "components/media/round_avatar.h"
#include "components/style/app_style.h"
#include "components/text/elided_lines.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/conversation_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace conversationstyle;

namespace {

constexpr int kNameLines = 2;
constexpr int kMessageLines = 2;
constexpr int kNameGap = 4;
constexpr int kColumnGap = 10;
constexpr int kTimeGap = 8;
constexpr int kStatusGap = 5;

QFont nameFont()
{
    QFont font = style::displayFont(size::nameFont);
    font.setBold(true);
    return font;
}

// Bold letters are wider, so an unread message may break elsewhere than a read one. Layout and
// painting both pass the row's flag to stay in step.
QFont messageFont(bool unread)
{
    return style::bodyFont(size::messageFont, unread ? QFont::Bold : QFont::Normal);
}

QFont timeFont()
{
    return style::bodyFont(size::timeFont);
}

// A soft halo around a shape: rings of the colour, fading outwards.
void paintGlow(QPainter &painter, const QPainterPath &shape, QColor colour, qreal blur)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const int steps = 4;
    const qreal alpha = colour.alphaF();
    // Goes from the widest, faintest ring to the narrowest, strongest one, so the colour builds up
    // towards the outline. With a blur of 8 the pens are 8, 6, 4 and 2 wide, at 1/5, 2/5, 3/5 and
    // 4/5 of the alpha. Half of each pen falls outside the shape, so the halo reaches 4 out.
    for (int i = steps; i >= 1; --i) {
        colour.setAlphaF(float(alpha * (steps - i + 1) / (steps + 1)));
        painter.setPen(QPen(colour, blur * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.restore();
}

void paintTextGlow(QPainter &painter, const QRect &rect, int flags, const QString &text, QColor colour)
{
    painter.save();
    // The four shifted copies overlap for the most part and add up, so each gets a third of the
    // alpha: 0.5 becomes about 0.17. The caller draws the sharp text on top afterwards.
    colour.setAlphaF(colour.alphaF() / 3);
    painter.setPen(colour);
    for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter.drawText(rect.translated(offset), flags, text);
    painter.restore();
}

} // namespace

ConversationTile::ConversationTile(const ConversationListModel *model, PictureSource pictures, QObject *parent)
    : KeyedRowDelegate(model, parent)
    , m_pictures(std::move(pictures))
{
}

// Worked example for a width of 320: the card is 296 wide from x 12, and its content runs from 22
// to 298. The avatar takes 44, so the texts start at 76. With a time label 40 wide they end at
// 250, which leaves 174, or 160 in an unread row after the indent of 14.
ConversationLayout ConversationTile::layOutRow(const ConversationRow &row, int width,
                                               const QStyleOptionViewItem &) const
{
    ConversationLayout layout;
    const QFontMetrics names(nameFont());
    const QFontMetrics messages(messageFont(row.unread));
    const QFontMetrics times(timeFont());
    const int cardLeft = size::cardMarginX;
    // In a view narrower than the two margins the width stops at 0 instead of turning negative;
    // textWidth is held the same way.
    const int cardWidth = std::max(0, width - 2 * size::cardMarginX);
    const int innerLeft = cardLeft + size::cardPadding;
    const int innerRight = cardLeft + cardWidth - size::cardPadding;
    const int avatarSide = 2 * size::avatarRadius;
    // The tick shares this column, so the column is at least as wide as the icon even if the label
    // is narrower.
    const int timeWidth = std::max(times.horizontalAdvance(row.time), size::statusIcon);
    const int textLeft = innerLeft + avatarSide + kColumnGap;
    const int textRight = innerRight - timeWidth - kTimeGap;
    const int textWidth = std::max(0, textRight - textLeft);

    // The dot and its gap make 6 + 8 = 14, the same as messageIndent, so the name and the message
    // of an unread row start at the same x. Change them together.
    const int nameIndent = row.unread ? size::dot + size::dotGap : 0;
    layout.name = elidedLines(row.summary.user.name, nameFont(), textWidth - nameIndent, kNameLines);
    const int messageIndent = row.unread ? size::messageIndent : 0;
    layout.message
        = elidedLines(row.summary.message.content, messageFont(row.unread), textWidth - messageIndent, kMessageLines);
    // An empty name or message still takes the height of one line, so the row does not shrink when
    // a text is missing.
    const int nameHeight = int(std::max<qsizetype>(1, layout.name.size())) * names.lineSpacing();
    const int messageHeight = int(std::max<qsizetype>(1, layout.message.size())) * messages.lineSpacing();
    const int columnHeight = nameHeight + kNameGap + messageHeight;
    const int timeColumn = times.lineSpacing() + kStatusGap + size::statusIcon;
    // The tallest of the three columns sets the height. If the avatar's 44 wins, the card is 44 +
    // 20 = 64 high and the row 64 + 8 = 72. The avatar and the text column are then centred in
    // that height.
    const int content = std::max({avatarSide, columnHeight, timeColumn});
    const int top = size::cardMarginY + size::cardPadding;

    layout.size = QSize(width, content + 2 * size::cardPadding + 2 * size::cardMarginY);
    layout.card = QRect(cardLeft, size::cardMarginY, cardWidth, content + 2 * size::cardPadding);
    layout.avatar = QRect(innerLeft, top + (content - avatarSide) / 2, avatarSide, avatarSide);
    const int columnTop = top + (content - columnHeight) / 2;
    layout.nameRect = QRect(textLeft + nameIndent, columnTop, textWidth - nameIndent, nameHeight);
    if (row.unread)
        layout.dot = QRect(textLeft, columnTop + (names.lineSpacing() - size::dot) / 2, size::dot, size::dot);
    layout.messageRect
        = QRect(textLeft + messageIndent, columnTop + nameHeight + kNameGap, textWidth - messageIndent, messageHeight);
    // The time on top and the tick at the bottom, pushed apart over the content's height.
    layout.timeRect = QRect(innerRight - timeWidth, top, timeWidth, times.lineSpacing());
    // For a partner's message the rectangle stays null, and paintRow() draws no icon.
    if (row.mine)
        layout.statusRect = QRect(innerRight - size::statusIcon, top + content - size::statusIcon, size::statusIcon,
                                  size::statusIcon);
    return layout;
}

void ConversationTile::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const ConversationRow &row,
                                const ConversationLayout &layout) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The layout knows nothing of the scroll position; this shift lets the same layout serve
    // wherever the row is on screen.
    painter->translate(option.rect.topLeft());
    const QColor cyan = QColor::fromRgba(colour::cyan);

    // The card.
    const QRectF card = QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, size::cardRadius, size::cardRadius);
    // The glow and the shade, which is set 2 lower, go under the card. The card's fill is
    // translucent, so they also darken or tint what shows through it.
    if (row.unread) {
        paintGlow(*painter, cardShape, QColor::fromRgba(colour::unreadGlow), 8);
        painter->fillPath(cardShape.translated(0, 2), QColor::fromRgba(colour::unreadShade).darker(200));
    }
    painter->fillPath(cardShape, QColor::fromRgba(row.unread ? colour::unreadCard : colour::readCard));
    // A selected row is lit like a focused one even when the list has no keyboard focus; the blue
    // outline further down needs real focus. Focus wins over hover, 8 % against 4 %.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) || option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    if (hovered || focused)
        painter->fillPath(cardShape, style::withOpacity(style::colour::white, focused ? 0.08 : 0.04));
    // The card's shape is inset by half a pixel, so at scale 1 this pen of width 1 covers whole
    // pixels on the straight edges instead of smearing over two.
    painter->setPen(QPen(QColor::fromRgba(row.unread ? colour::unreadOutline : colour::readOutline), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(cardShape);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(QColor::fromRgba(style::colour::blue), 1.5));
        // The outline lies 1 inside the card, and a radius smaller by 1 keeps its corners parallel
        // to the card's.
        painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), size::cardRadius - 1, size::cardRadius - 1);
    }

    // The avatar and its ring.
    const QRectF avatar(layout.avatar);
    QPainterPath circle;
    circle.addEllipse(avatar);
    // Painted before the disc, whose opaque fill hides the inner half of the halo.
    if (row.unread)
        paintGlow(*painter, circle, style::withOpacity(colour::cyan, 0.2), 4);
    painter->fillPath(circle, QColor::fromRgba(colour::avatarFill));
    // Both a missing picture source and a null picture fall back to the initial. ConversationList
    // repaints its viewport when a picture is ready, and the row then asks again.
    const QPixmap picture = m_pictures ? m_pictures(row.summary.user.thumb) : QPixmap();
    if (!picture.isNull())
        roundavatar::paintPicture(*painter, avatar, picture);
    else
        roundavatar::paintInitial(*painter, avatar, row.summary.user.name, style::fontSize::field);
    painter->setPen(QPen(QColor::fromRgba(row.unread ? colour::unreadRing : colour::readRing), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(avatar.adjusted(0.5, 0.5, -0.5, -0.5));

    // The name, with the dot and the glow of an unread conversation.
    if (!layout.dot.isNull()) {
        QPainterPath dot;
        dot.addEllipse(QRectF(layout.dot));
        paintGlow(*painter, dot, style::withOpacity(colour::cyan, 0.6), 4);
        painter->fillPath(dot, cyan);
    }
    painter->setFont(nameFont());
    const QFontMetrics names(nameFont());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    // Each line gets its own strip, one line spacing high. Layout reserved the number of lines
    // times that spacing, so the strips fill nameRect exactly.
    for (int i = 0; i < layout.name.size(); ++i) {
        const QRect line(layout.nameRect.left(), layout.nameRect.top() + i * names.lineSpacing(),
                         layout.nameRect.width(), names.lineSpacing());
        // The glow must come before the text, or its shifted copies would blur the letters.
        if (row.unread)
            paintTextGlow(*painter, line, flags, layout.name.at(i), style::withOpacity(colour::cyan, 0.5));
        painter->setPen(QColor::fromRgba(style::colour::white));
        painter->drawText(line, flags, layout.name.at(i));
    }

    // The latest message.
    painter->setFont(messageFont(row.unread));
    const QFontMetrics messages(messageFont(row.unread));
    painter->setPen(QColor::fromRgba(row.unread ? style::colour::white : colour::secondary));
    for (int i = 0; i < layout.message.size(); ++i) {
        const QRect line(layout.messageRect.left(), layout.messageRect.top() + i * messages.lineSpacing(),
                         layout.messageRect.width(), messages.lineSpacing());
        painter->drawText(line, flags, layout.message.at(i));
    }

    // The time and, under it, the tick of my message.
    painter->setFont(timeFont());
    painter->setPen(QColor::fromRgba(colour::secondary));
    painter->drawText(layout.timeRect, Qt::AlignRight | Qt::AlignVCenter, row.time);
    if (!layout.statusRect.isNull()) {
        const QColor grey = QColor::fromRgba(colour::secondary);
        // Until the server has it, the clock; refused, the error mark, never a tick.
        const SendState send = row.summary.message.sendState;
        // The send state is tested before the status, in the order stateText() uses, so a failed
        // or pending message gets the same treatment on screen and in words.
        if (send == SendState::failed)
            paintIcon(*painter, layout.statusRect, AppIcon::errorOutline, QColor::fromRgba(chatstyle::failureText));
        else if (send != SendState::confirmed)
            paintIcon(*painter, layout.statusRect, AppIcon::schedule, grey);
        else
            switch (row.summary.message.status) {
            case ChatMessageStatus::sent: paintIcon(*painter, layout.statusRect, doneIcon, grey); break;
            case ChatMessageStatus::delivered: paintIcon(*painter, layout.statusRect, doneAllIcon, grey); break;
            // Read and delivered share one glyph; only the cyan tells them apart.
            case ChatMessageStatus::read: paintIcon(*painter, layout.statusRect, doneAllIcon, cyan); break;
            case ChatMessageStatus::deleted: paintIcon(*painter, layout.statusRect, AppIcon::schedule, grey); break;
            }
    }
    // Undoes the shift and the render hints, so the painter goes back to the view as it came.
    painter->restore();
}
