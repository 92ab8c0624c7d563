#include "screens/notifications/notifications_list.h"

#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "screens/notifications/notification_tile_delegate.h"
#include "screens/notifications/notifications_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace notificationsstyle;

NotificationsList::NotificationsList(NotificationsContext::ImageLoader loadImage, QWidget *parent)
    : KeyedListView(parent)
    , m_loadImage(std::move(loadImage))
{
    setObjectName(QStringLiteral("notificationsList"));
    m_delegate = new NotificationTileDelegate(
        &m_model, [this](const QString &url) { return picture(url); },
        [this](const QString &key) { return swipeOffset(key); }, this);
    setModel(&m_model);
    setRowDelegate(m_delegate);
    setMouseTracking(true);
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) {
        if (const std::optional<NotificationWithSender> row = rowOf(key))
            emit tileActivated(*row);
    });
    connect(this, &KeyedListView::hitAreaClicked, this, [this](const QString &key, int area, const QString &) {
        if (area != NotificationTileDelegate::requestArea)
            return;
        if (const std::optional<NotificationWithSender> row = rowOf(key))
            emit tileActivated(*row);
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void NotificationsList::retranslate()
{
    setAccessibleName(appTexts().notifications().title());
    m_delegate->forgetLayouts();
    viewport()->update();
}

void NotificationsList::setNotifications(const QList<NotificationWithSender> &rows)
{
    m_all = rows;
    // A dismissed tile's id is forgotten once its row has left the store.
    QSet<QString> stored;
    for (const NotificationWithSender &row : rows)
        stored.insert(row.notification.id);
    m_dismissed.intersect(stored);
    showRows();
}

void NotificationsList::showRows()
{
    QList<NotificationWithSender> shown;
    shown.reserve(m_all.size());
    for (const NotificationWithSender &row : std::as_const(m_all)) {
        if (!m_dismissed.contains(row.notification.id))
            shown.append(row);
    }
    m_model.setRows(std::move(shown));
    updateGeometry();
}

std::optional<NotificationWithSender> NotificationsList::rowOf(const QString &key) const
{
    const int at = m_model.rowOf(key);
    if (at < 0)
        return std::nullopt;
    return m_model.row(at);
}

bool NotificationsList::dismiss(const QString &key)
{
    const std::optional<NotificationWithSender> row = rowOf(key);
    if (!row || NotificationRows::isRequest(*row))
        return false;
    m_dismissed.insert(key);
    showRows();
    emit dismissed(*row);
    return true;
}

qreal NotificationsList::swipeOffset(const QString &key) const
{
    return m_dragging && key == m_dragKey ? m_dragOffset : 0;
}

int NotificationsList::contentHeight() const
{
    return m_model.rowCount() * (size::tileHeight + size::tileGap) + 2 * frameWidth();
}

void NotificationsList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !currentKey().isEmpty()) {
        if (dismiss(currentKey()))
            return;
    }
    KeyedListView::keyPressEvent(event);
}

void NotificationsList::mousePressEvent(QMouseEvent *event)
{
    endDrag();
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && !NotificationRows::isRequest(m_model.row(index.row()))) {
            m_dragKey = NotificationRows::key(m_model.row(index.row()));
            m_pressAt = event->position().toPoint();
        }
    }
    KeyedListView::mousePressEvent(event);
}

void NotificationsList::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragKey.isEmpty() && event->buttons().testFlag(Qt::LeftButton)) {
        const QPoint moved = event->position().toPoint() - m_pressAt;
        if (!m_dragging && moved.x() > size::swipeStart && moved.x() > std::abs(moved.y()))
            m_dragging = true;
        if (m_dragging) {
            // From start to end only.
            m_dragOffset = std::max(0, moved.x());
            viewport()->update();
            return;
        }
    }
    KeyedListView::mouseMoveEvent(event);
}

void NotificationsList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        const QString key = m_dragKey;
        const bool far = m_dragOffset >= rowWidth() * size::swipeThreshold;
        endDrag();
        if (far)
            dismiss(key);
        return;
    }
    m_dragKey.clear();
    KeyedListView::mouseReleaseEvent(event);
}

void NotificationsList::endDrag()
{
    const bool wasDragging = m_dragging;
    m_dragging = false;
    m_dragOffset = 0;
    m_dragKey.clear();
    if (wasDragging)
        viewport()->update();
}

QPixmap NotificationsList::picture(const QString &url)
{
    const auto it = m_pictures.constFind(url);
    if (it != m_pictures.cend())
        return *it;
    if (m_loadImage && !m_loading.contains(url)) {
        m_loading.insert(url);
        spawn(loadPicture(url), QStringLiteral("NotificationsList"));
    }
    return {};
}

QCoro::Task<> NotificationsList::loadPicture(QString url)
{
    const AliveCheck alive(this);
    const NotificationsContext::ImageLoader load = m_loadImage;
    QString path;
    try {
        path = co_await load(QUrl(url));
    } catch (...) {
        // The placeholder stays; a picture is not worth more than a line.
        appLog().debug(QStringLiteral("NotificationsList: no picture for a tile"));
    }
    if (!alive)
        co_return;
    const qreal ratio = devicePixelRatioF();
    const int side = int(size::tileAvatar * ratio);
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path)) {
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    // A failed picture is remembered as none, so it is not asked for on every paint.
    m_pictures.insert(url, pixmap);
    viewport()->update();
}
