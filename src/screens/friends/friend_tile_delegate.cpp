/*
 * Lays out and paints the cells of the friends grid. layOutRow() works out the rectangles and the
 * broken text lines for a given width, relative to the cell's own corner, and paintRow() moves the
 * painter to the cell and draws from them. Whatever changes over time, such as hover, spinner
 * phase, entrance and picture, is asked of the sources at paint time and so never affects the
 * layout. An empty source falls back to a resting look: fully entered, no hover, phase 0, no
 * picture.
 */
#include "screens/friends/friend_tile_delegate.h"

#include "components/animation/spinner.h"
#include "components/media/round_avatar.h"
#include "components/style/app_style.h"
#include "components/text/elided_lines.h"
#include "screens/friends/friends_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace friendsstyle;

namespace {

constexpr int kLines = 2;
constexpr int kNameGap = 16;
constexpr int kUsernameGap = 4;

QFont nameFont()
{
    QFont font = style::displayFont(size::nameFont);
    font.setWeight(QFont::Bold);
    return font;
}

QFont usernameFont()
{
    return style::bodyFont(size::usernameFont);
}

// Layout and painting both take the line height from here; if they differed, the lines would drift
// out of the name's rectangle.
int nameLineHeight()
{
    // Line height 1.2.
    return qRound(size::nameFont * 1.2);
}

// Linear, with t from 0 to 1: between(0.8, 0.95, 0.5) is 0.875.
qreal between(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

// A halo of the colour around a shape, blur wide and spread out from it.
void paintHalo(QPainter &painter, const QPainterPath &shape, QColor colour, qreal blur, qreal spread)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const int steps = 5;
    const qreal alpha = colour.alphaF();
    // Five strokes lie on top of each other, the widest and faintest first. The first has the full
    // blur and 1/6 of the alpha, the last a fifth of the blur and 5/6 of the alpha, so the colour
    // thickens towards the edge. Half of each stroke falls inside the shape, so callers fill the
    // shape afterwards.
    for (int i = steps; i >= 1; --i) {
        colour.setAlphaF(float(alpha * (steps - i + 1) / (steps + 1)));
        painter.setPen(QPen(colour, 2 * spread + blur * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace

FriendTileDelegate::FriendTileDelegate(const FriendGridModel *model, Sources sources, QObject *parent)
    : KeyedRowDelegate(model, parent)
    , m_sources(std::move(sources))
{
}

FriendTileLayout FriendTileDelegate::layOutRow(const FriendCell &cell, int width, const QStyleOptionViewItem &) const
{
    FriendTileLayout layout;
    const int height = qRound(width / size::cellAspect);
    layout.size = QSize(width, height);
    layout.card = QRect(0, 0, width, height);
    // The ring is placed from the card alone, so the text and avatar rectangles stay empty here.
    if (cell.progress)
        return layout;
    // A cell narrower than its two paddings gets a text width of 0, not a negative one.
    const int inner = std::max(0, width - 2 * size::cardPadding);
    layout.name = elidedLines(cell.user.name, nameFont(), inner, kLines);
    layout.username = elidedLines(QStringLiteral("@") + cell.user.username, usernameFont(), inner, kLines);
    const QFontMetrics usernames(usernameFont());
    const int side = 2 * size::avatarRadius;
    const int nameHeight = int(layout.name.size()) * nameLineHeight();
    const int usernameHeight = int(layout.username.size()) * usernames.lineSpacing();
    // The avatar, both texts and the gaps are measured as one block from the lines actually
    // needed. A block of 180 in a card of 240 starts at 30, if the padding is no larger.
    const int column = side + kNameGap + nameHeight + kUsernameGap + usernameHeight;
    // Centred in the card; a column taller than the card starts at its padding.
    const int top = std::max(size::cardPadding, (height - column) / 2);
    layout.avatar = QRect((width - side) / 2, top, side, side);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. An avatar at top 30
    // with a side of 80 has its bottom at 109, so the name starts at 126.
    layout.nameRect = QRect(size::cardPadding, layout.avatar.bottom() + 1 + kNameGap, inner, nameHeight);
    layout.usernameRect = QRect(size::cardPadding, layout.nameRect.bottom() + 1 + kUsernameGap, inner, usernameHeight);
    return layout;
}

void FriendTileDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const FriendCell &cell,
                                  const FriendTileLayout &layout) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    // The grid comes in fading over the first part of its entrance while it slides up into place.
    const qreal entrance = m_sources.entrance ? m_sources.entrance() : 1;
    if (entrance < 1) {
        const QEasingCurve curve = style::easeOut();
        // The fade ends before the slide when the fade part is below 1: at a part of 0.5 it would
        // be complete at entrance 0.5. The cap keeps the curve's input at 1 after that.
        painter->setOpacity(curve.valueForProgress(std::min<qreal>(1, entrance / duration::entranceFadePart)));
        painter->translate(0, (1 - curve.valueForProgress(entrance)) * size::entranceSlide);
    }
    if (cell.progress) {
        const qreal side = size::progress;
        const QRectF ring(layout.card.center().x() - side / 2, layout.card.center().y() - side / 2, side, side);
        paintSpinnerArc(*painter, ring, m_sources.spinnerPhase ? m_sources.spinnerPhase() : 0,
                        QColor::fromRgba(colour::cyan), size::progressStroke);
        // This branch leaves early and so has to undo the save() itself.
        painter->restore();
        return;
    }
    const qreal hover = m_sources.hover ? m_sources.hover(FriendCells::key(cell)) : 0;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const qreal outline = between(1, 2, hover);
    // A pen is centred on its path, so half the outline is added to the inset. At widths 1 and 2
    // the insets are 2.5 and 3, and the outer edge stays 2 pixels inside the cell while the
    // outline grows inwards.
    const QRectF card
        = QRectF(layout.card).adjusted(2 + outline / 2, 2 + outline / 2, -2 - outline / 2, -2 - outline / 2);
    QPainterPath shape;
    shape.addRoundedRect(card, size::cardRadius, size::cardRadius);
    if (hover > 0)
        paintHalo(*painter, shape, style::withOpacity(colour::cyan, 0.2 * hover), 8 * hover, 2 * hover);
    painter->fillPath(shape, style::withOpacity(colour::card, between(0.8, 0.95, hover)));
    painter->setPen(QPen(style::withOpacity(colour::cyan, between(0.3, 0.8, hover)), outline));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
    if (focused) {
        painter->setPen(QPen(QColor::fromRgba(style::colour::blue), 2));
        // The ring sits 3 pixels further in, and its radius shrinks by 3 so that its corners run
        // parallel to the card's.
        painter->drawRoundedRect(card.adjusted(3, 3, -3, -3), size::cardRadius - 3, size::cardRadius - 3);
    }

    // The avatar with its glow.
    const QRectF avatar(layout.avatar);
    QPainterPath circle;
    circle.addEllipse(avatar);
    // The glow goes first, then the disc over its inner half, then the picture or initial on top.
    paintHalo(*painter, circle, style::withOpacity(colour::cyan, between(0.5, 0.8, hover)), between(6, 10, hover),
              between(1, 2, hover));
    painter->fillPath(circle, QColor::fromRgba(colour::card));
    const QPixmap picture = m_sources.picture ? m_sources.picture(cell.user.thumb) : QPixmap();
    if (!picture.isNull())
        roundavatar::paintPicture(*painter, avatar, picture);
    else
        roundavatar::paintInitial(*painter, avatar, cell.user.name, size::nameFont * 3 / 2);

    painter->setPen(QColor::fromRgba(style::colour::white));
    painter->setFont(nameFont());
    for (int i = 0; i < layout.name.size(); ++i)
        painter->drawText(QRect(layout.nameRect.left(), layout.nameRect.top() + i * nameLineHeight(),
                                layout.nameRect.width(), nameLineHeight()),
                          Qt::AlignCenter, layout.name.at(i));
    painter->setPen(QColor::fromRgba(colour::username));
    painter->setFont(usernameFont());
    // The same line spacing as in layOutRow(), so the lines fill the username's rectangle exactly.
    const int usernameLine = QFontMetrics(usernameFont()).lineSpacing();
    for (int i = 0; i < layout.username.size(); ++i)
        painter->drawText(QRect(layout.usernameRect.left(), layout.usernameRect.top() + i * usernameLine,
                                layout.usernameRect.width(), usernameLine),
                          Qt::AlignCenter, layout.username.at(i));
    painter->restore();
}
