#pragma once

#include "components/lists/keyed_list_view.h"
#include "screens/notifications/notification_rows.h"
#include "screens/notifications/notifications_context.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <functional>

class NotificationTileDelegate;
class QSequentialAnimationGroup;

// The tiles of the notifications, in order, over the list spine. An invitation tile (every
// kind but a request) can be dragged from start to end past a threshold, or its row deleted
// with the Delete key: dismissed() asks for its deletion at once, the tile slides out to the
// end (200 ms), then its gap closes (300 ms) and its row leaves the list.
class NotificationsList : public KeyedListView
{
    Q_OBJECT

public:
    explicit NotificationsList(NotificationsContext::ImageLoader loadImage = {}, QWidget *parent = nullptr);

    // The holder's list, less the tiles dismissed here whose rows the store still holds.
    void setNotifications(const QList<NotificationWithSender> &rows);
    const NotificationListModel &model() const { return m_model; }
    // The row of a key, when it is shown.
    std::optional<NotificationWithSender> rowOf(const QString &key) const;
    // Sends the tile away as a swipe does; false for a request or a key not shown.
    bool dismiss(const QString &key);
    // How far a tile is dragged or has slid out now (0 when it is not).
    qreal swipeOffset(const QString &key) const;
    // The share of its height a leaving tile still takes (1 for every other tile).
    qreal heightShare(const QString &key) const;
    // The slide and the closing gap of a leaving tile; null when it is not leaving.
    QSequentialAnimationGroup *leavingAnimation(const QString &key) const;
    // The height the tiles take, with no scrolling.
    int contentHeight() const;
    void retranslate();

signals:
    void dismissed(const NotificationWithSender &row);
    // A dismissed tile has gone from the list.
    void tileLeft(const QString &key);
    void tileActivated(const NotificationWithSender &row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Leaving {
        QPointer<QSequentialAnimationGroup> animation;
        qreal offset = 0;
        qreal height = 1;
    };

    QPixmap picture(const QString &url);
    QCoro::Task<> loadPicture(QString url);
    void showRows();
    void endDrag();
    bool dismissFrom(const QString &key, qreal offset);
    void leave(const QString &key, qreal from);
    void left(const QString &key);

    NotificationListModel m_model;
    NotificationTileDelegate *m_delegate;
    NotificationsContext::ImageLoader m_loadImage;
    QList<NotificationWithSender> m_all;
    QSet<QString> m_dismissed;
    QHash<QString, Leaving> m_leaving;
    QHash<QString, QPixmap> m_pictures;
    QSet<QString> m_loading;
    QString m_dragKey;
    QPoint m_pressAt;
    bool m_dragging = false;
    qreal m_dragOffset = 0;
};
