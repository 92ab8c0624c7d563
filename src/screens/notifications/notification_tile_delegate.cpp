/*
 * Measures a notification row into a NotificationTileLayout and paints the tile from it, in
 * coordinates that start at the row's top left corner. layOutRow wraps and elides the text and
 * picks the icons, the picture URL and the swipe flag by NotificationRows::isRequest. What can
 * change between paints, the drag offset and the loaded picture, is kept out of the layout and
 * asked for through callbacks in paintRow. sizeHint asks another callback for a share of the
 * height, which lets a row close up gradually.
 */
#include "screens/people/people_icons.h"
#include "screens/notifications/notification_tile_delegate.h"

#include "components/i18n/language_follower.h"
#include "components/media/round_avatar.h"
#include "components/text/display_text.h"
#include "screens/notifications/connection_request_tile.h"
#include "screens/notifications/match_invitation_tile.h"
#include "screens/notifications/notifications_style.h"
#include "services/rawg_service.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace notificationsstyle;

namespace {

// layOutRow measures with this font and paintRow draws with it: a different font in one of them
// would make the elision and the line positions wrong.
QFont titleFont()
{
    return style::bodyFont(size::titleFont, QFont::DemiBold);
}

QFont subtitleFont()
{
    return style::bodyFont(size::subtitleFont);
}

// The words of text on at most two lines of width, the second elided.
QStringList twoLines(const QString &whole, const QFontMetrics &metrics, int width)
{
    // Converted before measuring, so the widths are those of the text that is drawn.
    const QString text = displayText(whole);
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    const QStringList words = text.split(u' ');
    QString first;
    int used = 0;
    // Takes words while the line still fits. If "Anna invited you" fits but "Anna invited you to"
    // does not, "Anna invited you to play" stops with used at 3 and leaves "to play" for the
    // second line.
    for (; used < words.size(); ++used) {
        const QString next = first.isEmpty() ? words[used] : first + u' ' + words[used];
        if (metrics.horizontalAdvance(next) > width)
            break;
        first = next;
    }
    // Even the first word is too wide, so there is no place to break: the whole text becomes one
    // elided line.
    if (first.isEmpty())
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    const QString rest = words.mid(used).join(u' ');
    return {first, metrics.elidedText(rest, Qt::ElideRight, width)};
}

} // namespace

// Either source may be empty: paintRow then draws the placeholder icon, or leaves the tile where
// it is.
NotificationTileDelegate::NotificationTileDelegate(const NotificationListModel *model, PictureSource pictures,
                                                   SwipeSource swipe, QObject *parent)
    : KeyedRowDelegate(model, parent)
    , m_pictures(std::move(pictures))
    , m_swipe(std::move(swipe))
{
}

QSize NotificationTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = KeyedRowDelegate::sizeHint(option, index);
    if (m_height) {
        const qreal share = m_height(index.data(KeyedListModelBase::KeyRole).toString());
        // Rounded up, so a row keeps at least one pixel until its share reaches 0: a 90 pixel row
        // at 0.25 gives 22.5 and becomes 23. A negative share counts as 0.
        if (share < 1)
            size.setHeight(int(std::ceil(size.height() * std::max<qreal>(0, share))));
    }
    return size;
}

QString NotificationTileDelegate::pictureUrl(const NotificationWithSender &row)
{
    return NotificationRows::isRequest(row) ? ConnectionRequestTile::pictureUrl(row)
                                            : MatchInvitationTile::pictureUrl(row);
}

NotificationTileLayout NotificationTileDelegate::layOutRow(const NotificationWithSender &row, int width,
                                                           const QStyleOptionViewItem &) const
{
    NotificationTileLayout layout;
    layout.size = QSize(width, size::tileHeight + size::tileGap);
    // Half of the gap lies above the card and the rest below it, so the cards of neighbouring rows
    // end up a whole gap apart.
    layout.card = QRect(0, size::tileGap / 2, width, size::tileHeight);
    const int pad = size::tilePadding;
    const int avatar = size::tileAvatar;
    layout.avatar = QRect(pad, layout.card.top() + (size::tileHeight - avatar) / 2, avatar, avatar);
    const int icon = size::tileIcon;
    layout.trailing = QRect(width - pad - icon, layout.card.top() + (size::tileHeight - icon) / 2, icon, icon);
    // QRect::right() is the last column inside the rectangle, hence the 1 before the padding.
    const int textLeft = layout.avatar.right() + 1 + pad;
    // In a very narrow row the icon and the avatar leave no room for text; the width then stops at
    // 0 instead of turning negative.
    const int textWidth = std::max(0, layout.trailing.left() - pad - textLeft);

    const bool request = NotificationRows::isRequest(row);
    layout.swipeable = !request;
    layout.placeholder = request ? ConnectionRequestTile::placeholder : MatchInvitationTile::placeholder;
    layout.trailingIcon = request ? ConnectionRequestTile::trailingIcon : MatchInvitationTile::trailingIcon;
    layout.picture = pictureUrl(row);
    // Only a request gets a separate click area. It carries the notification's id and an accept
    // title, and NotificationsList recognises it by requestArea.
    if (request)
        layout.hitAreas.push_back(
            {requestArea, layout.trailing, row.notification.id, appTexts().notifications().acceptRequestTitle()});

    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    layout.titleLines = twoLines(NotificationRows::title(row), titleMetrics, textWidth);
    const QString subtitle = NotificationRows::subtitle(row);
    layout.subtitle
        = subtitle.isEmpty() ? QString() : subtitleMetrics.elidedText(displayText(subtitle), Qt::ElideRight, textWidth);
    const int titleHeight = titleMetrics.lineSpacing() * int(layout.titleLines.size());
    const int subtitleHeight = layout.subtitle.isEmpty() ? 0 : subtitleMetrics.lineSpacing() + 2;
    // Centres title and subtitle as one block. In a tile 80 high, two title lines of 20 and a
    // subtitle line of 16 plus its 2 pixel gap leave 22, so the text starts 11 below the card's
    // top.
    const int top = layout.card.top() + (size::tileHeight - titleHeight - subtitleHeight) / 2;
    layout.titleRect = QRect(textLeft, top, textWidth, titleHeight);
    // Set even when the subtitle is empty; paintRow checks the text before it uses this rectangle.
    layout.subtitleRect = QRect(textLeft, top + titleHeight + 2, textWidth, subtitleMetrics.lineSpacing());
    return layout;
}

void NotificationTileDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                                        const NotificationWithSender &row, const NotificationTileLayout &layout) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A leaving tile's row shrinks as its gap closes: nothing is painted past it.
    painter->setClipRect(option.rect);
    painter->translate(option.rect.topLeft());
    // Asked for on each paint and not stored in the layout, so a drag needs a repaint but no new
    // measuring.
    const qreal offset = layout.swipeable && m_swipe ? m_swipe(row.notification.id) : 0;
    // Moved in by half a pixel so that the one pixel border falls on whole pixels and stays sharp.
    const QRectF card = QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5);
    if (offset > 0) {
        // What shows behind the tile as it slides away.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(colour::swipeBackground));
        painter->drawRoundedRect(card, size::tileRadius, size::tileRadius);
        const int icon = size::tileIcon;
        paintIcon(*painter, QRectF(size::tilePadding, layout.card.center().y() - icon / 2.0, icon, icon),
                  peopleicons::deleteIcon, QColor::fromRgba(style::colour::white));
        // From here on the card, picture, text and trailing icon all shift together, while the
        // background already painted stays in place.
        painter->translate(offset, 0);
    }

    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setBrush(QColor::fromRgba(hovered || offset > 0 ? colour::tileHover : colour::tile));
    painter->setPen(QPen(QColor::fromRgba(selected || focused ? colour::tileSelected : colour::tileBorder),
                         selected || focused ? 1.5 : 1));
    painter->drawRoundedRect(card, size::tileRadius, size::tileRadius);

    // The round picture, or the placeholder icon on a soft circle.
    const QRectF avatar(layout.avatar);
    // The source may answer with a null pixmap while the picture is still loading; the placeholder
    // is drawn until a later paint gets the picture.
    const QPixmap picture = layout.picture.isEmpty() || !m_pictures ? QPixmap() : m_pictures(layout.picture);
    if (!picture.isNull()) {
        roundavatar::paintPicture(*painter, avatar, picture);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(colour::avatarBackground));
        painter->drawEllipse(avatar);
        paintIcon(*painter, avatar.adjusted(8, 8, -8, -8), layout.placeholder, QColor::fromRgba(style::colour::white));
    }

    painter->setPen(QColor::fromRgba(style::colour::white));
    painter->setFont(titleFont());
    const QFontMetrics titleMetrics(titleFont());
    int y = layout.titleRect.top();
    // Steps by the same line spacing that layOutRow used for the height of titleRect, so one or
    // two lines fill it exactly.
    for (const QString &line : layout.titleLines) {
        painter->drawText(QRect(layout.titleRect.left(), y, layout.titleRect.width(), titleMetrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    if (!layout.subtitle.isEmpty()) {
        painter->setPen(QColor::fromRgba(colour::subtitle));
        painter->setFont(subtitleFont());
        painter->drawText(layout.subtitleRect, Qt::AlignLeft | Qt::AlignVCenter, layout.subtitle);
    }
    paintIcon(*painter, QRectF(layout.trailing), layout.trailingIcon, QColor::fromRgba(colour::subtitle));
    painter->restore();
}
