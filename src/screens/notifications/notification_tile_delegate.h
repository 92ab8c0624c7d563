#pragma once

#include "components/lists/keyed_row_delegate.h"
#include "components/style/app_icons.h"
#include "screens/people/people_icons.h"
#include "screens/notifications/notification_rows.h"

#include <QPixmap>

#include <functional>

// What a notification tile paints, measured once per row and width.
struct NotificationTileLayout : RowLayout {
    QRect card;
    QRect avatar;
    QRect trailing;
    QStringList titleLines; // one or two, the last elided
    QRect titleRect;
    QString subtitle; // elided; empty without a sender
    QRect subtitleRect;
    QString picture; // the picture's URL, empty when there is none
    AppIcon placeholder = AppIcon::personOutline;
    AppIcon trailingIcon = peopleicons::moreVert;
    bool swipeable = false;
};

// Paints the two tile kinds as cards: a ConnectionRequestTile (person, three-dot icon) and a
// MatchInvitationTile for an invitation or system notice (game picture, forward arrow), which
// can be dragged away over a red background.
class NotificationTileDelegate : public KeyedRowDelegate<NotificationListModel, NotificationTileLayout>
{
public:
    // The picture of a URL when it is at hand (a null pixmap until then).
    using PictureSource = std::function<QPixmap(const QString &url)>;
    // How far a row is dragged to the end, in pixels (0 when it is not).
    using SwipeSource = std::function<qreal(const QString &key)>;

    // The share of its height a row takes (1, or less while a dismissed tile's gap closes).
    using HeightSource = std::function<qreal(const QString &key)>;

    // The three-dot button of a request tile: it opens the request, as a tap on the tile does.
    static constexpr int requestArea = 1;

    NotificationTileDelegate(const NotificationListModel *model, PictureSource pictures, SwipeSource swipe,
                             QObject *parent = nullptr);

    void setHeightSource(HeightSource height) { m_height = std::move(height); }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The URL of a row's picture, as the tile shows it (a game cover is cropped).
    static QString pictureUrl(const NotificationWithSender &row);

protected:
    NotificationTileLayout layOutRow(const NotificationWithSender &row, int width,
                                     const QStyleOptionViewItem &option) const override;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const NotificationWithSender &row,
                  const NotificationTileLayout &layout) const override;

private:
    PictureSource m_pictures;
    SwipeSource m_swipe;
    HeightSource m_height;
};
