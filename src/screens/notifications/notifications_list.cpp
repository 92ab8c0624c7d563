/*
 * Shows notifications as tiles that can be opened, dragged away or deleted by key, and animates
 * the ones that go. setNotifications keeps the stored rows in m_all, and showRows derives the
 * model's rows from them, leaving out dismissed tiles but keeping those still in m_leaving. A drag
 * or the Delete key ends in dismissFrom, which emits dismissed at once and tileLeft when the tile
 * has gone. The delegate reads the drag offset, the height share and the pictures back through
 * callbacks while it lays out and paints.
 */
#include "screens/notifications/notifications_list.h"

#include "components/animation/entry_fade.h"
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
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

using namespace notificationsstyle;

NotificationsList::NotificationsList(NotificationsContext::ImageLoader loadImage, QWidget *parent)
    : KeyedListView(parent)
    , m_loadImage(std::move(loadImage))
{
    setObjectName(QStringLiteral("notificationsList"));
    m_delegate = new NotificationTileDelegate(
        &m_model, [this](const QString &url) { return picture(url); },
        [this](const QString &key) { return swipeOffset(key); }, this);
    m_delegate->setHeightSource([this](const QString &key) { return heightShare(key); });
    setModel(&m_model);
    setRowDelegate(m_delegate);
    setMouseTracking(true);
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) {
        // A tile on its way out still has a row, so an activation has to be ignored here.
        if (m_leaving.contains(key))
            return;
        if (const std::optional<NotificationWithSender> row = rowOf(key))
            emit tileActivated(*row);
    });
    connect(this, &KeyedListView::hitAreaClicked, this, [this](const QString &key, int area, const QString &) {
        // Only request tiles have this area, and they cannot be dismissed, so no check for a
        // leaving tile is needed.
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
    // Titles are wrapped and elided in the layouts, so those made in the former language must be
    // dropped before the repaint.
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
    // Until then the id stays, so a store that still holds the row does not bring the tile back.
    // Once the id is forgotten, a row with the same id would be shown again.
    m_dismissed.intersect(stored);
    showRows();
}

void NotificationsList::showRows()
{
    QList<NotificationWithSender> shown;
    shown.reserve(m_all.size());
    QSet<QString> present;
    for (const NotificationWithSender &row : std::as_const(m_all)) {
        const QString &key = row.notification.id;
        // Hidden once the animation is over; while it runs, the tile still needs its row.
        if (m_dismissed.contains(key) && !m_leaving.contains(key))
            continue;
        shown.append(row);
        present.insert(key);
    }
    // A leaving tile whose row the store let go meanwhile stays until it has gone, below the
    // tile it was under.
    const QList<NotificationWithSender> before = m_model.rows();
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString &key = before.at(i).notification.id;
        if (!m_leaving.contains(key) || present.contains(key))
            continue;
        // Looks upwards through the old order for the nearest tile that is still shown. With A, B,
        // C before and C leaving, C goes to 2 below B; if B is gone too, it goes to 1 below A;
        // with none left above, it goes to the top. A match gives at least 1, so 0 means that none
        // has been found yet.
        qsizetype at = 0;
        for (qsizetype above = i - 1; above >= 0 && at == 0; --above) {
            const QString &aboveKey = before.at(above).notification.id;
            for (qsizetype j = 0; j < shown.size(); ++j) {
                if (shown.at(j).notification.id == aboveKey) {
                    at = j + 1;
                    break;
                }
            }
        }
        shown.insert(at, before.at(i));
        present.insert(key);
    }
    m_model.setRows(std::move(shown));
    updateGeometry();
}

// Returns a copy, so a row handed to a signal stays valid even if a receiver changes the model.
std::optional<NotificationWithSender> NotificationsList::rowOf(const QString &key) const
{
    const int at = m_model.rowOf(key);
    if (at < 0)
        return std::nullopt;
    return m_model.row(at);
}

bool NotificationsList::dismiss(const QString &key)
{
    return dismissFrom(key, 0);
}

// Refuses an unknown key, a request and a tile that is already leaving, so one tile cannot be
// dismissed twice during its animation. The offset is where the slide begins: 0 from the keyboard,
// the drag distance after a swipe.
bool NotificationsList::dismissFrom(const QString &key, qreal offset)
{
    const std::optional<NotificationWithSender> row = rowOf(key);
    if (!row || NotificationRows::isRequest(*row) || m_leaving.contains(key))
        return false;
    // Marked before the signal: if a receiver updates the rows straight away, showRows already
    // treats the tile as dismissed, or as leaving when it is animated.
    m_dismissed.insert(key);
    // The deletion is asked for before the tile goes; a tile that cannot be seen goes at once.
    const bool animated = !EntryFade::instant() && isVisible();
    if (animated)
        leave(key, offset);
    emit dismissed(*row);
    if (!animated) {
        showRows();
        emit tileLeft(key);
    }
    return true;
}

void NotificationsList::leave(const QString &key, qreal from)
{
    auto *animation = new QSequentialAnimationGroup(this);
    auto *slide = new QVariantAnimation(animation);
    // Starting at the drag's offset avoids a jump back when the mouse lets go.
    slide->setStartValue(from);
    slide->setEndValue(qreal(rowWidth()));
    slide->setDuration(int(duration::slide.count()));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    auto *collapse = new QVariantAnimation(animation);
    collapse->setStartValue(1.0);
    collapse->setEndValue(0.0);
    collapse->setDuration(int(duration::collapse.count()));
    collapse->setEasingCurve(QEasingCurve::InOutQuad);
    // The group runs its parts in this order: the tile slides out first, then its empty row
    // closes.
    animation->addAnimation(slide);
    animation->addAnimation(collapse);
    // Entered before the start, because the handlers below look the key up and do nothing without
    // an entry. They search on each step instead of keeping an iterator, which other inserts and
    // removals could invalidate.
    m_leaving.insert(key, Leaving{animation, from, 1});
    connect(slide, &QVariantAnimation::valueChanged, this, [this, key](const QVariant &value) {
        const auto it = m_leaving.find(key);
        if (it == m_leaving.end())
            return;
        it->offset = value.toReal();
        viewport()->update();
    });
    connect(collapse, &QVariantAnimation::valueChanged, this, [this, key](const QVariant &value) {
        const auto it = m_leaving.find(key);
        if (it == m_leaving.end())
            return;
        // The layout scheduled below asks the delegate's sizeHint, which gets this value through
        // heightShare.
        it->height = value.toReal();
        // The rows below move up with the gap.
        scheduleDelayedItemsLayout();
        updateGeometry();
    });
    connect(animation, &QAbstractAnimation::finished, this, [this, key] { left(key); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationsList::left(const QString &key)
{
    // Removed before showRows, which would otherwise keep the row as a leaving one.
    if (!m_leaving.remove(key))
        return;
    showRows();
    emit tileLeft(key);
}

qreal NotificationsList::swipeOffset(const QString &key) const
{
    const auto it = m_leaving.constFind(key);
    // The animation's offset goes before that of a drag; a tile that does neither stays at 0.
    if (it != m_leaving.cend())
        return it->offset;
    return m_dragging && key == m_dragKey ? m_dragOffset : 0;
}

qreal NotificationsList::heightShare(const QString &key) const
{
    const auto it = m_leaving.constFind(key);
    return it != m_leaving.cend() ? it->height : 1;
}

QSequentialAnimationGroup *NotificationsList::leavingAnimation(const QString &key) const
{
    const auto it = m_leaving.constFind(key);
    return it != m_leaving.cend() ? it->animation.data() : nullptr;
}

// Counts a closing row by its share, so the height shrinks smoothly: two full rows and one at 0.5,
// each 90 high, give 225 plus the frame above and below.
int NotificationsList::contentHeight() const
{
    qreal rows = 0;
    for (const NotificationWithSender &row : m_model.rows())
        rows += heightShare(row.notification.id);
    return int(std::ceil(rows * (size::tileHeight + size::tileGap))) + 2 * frameWidth();
}

void NotificationsList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !currentKey().isEmpty()) {
        // For a request dismiss returns false, and the key goes on to the base class.
        if (dismiss(currentKey()))
            return;
    }
    KeyedListView::keyPressEvent(event);
}

void NotificationsList::mousePressEvent(QMouseEvent *event)
{
    // Clears what an earlier press may have left. A left press on a swipeable tile just notes the
    // tile and the point; the drag itself begins in mouseMoveEvent.
    endDrag();
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && !NotificationRows::isRequest(m_model.row(index.row()))
            && !m_leaving.contains(NotificationRows::key(m_model.row(index.row())))) {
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
        // Begins a drag only past the start distance and when the move is more sideways than
        // vertical: with a start of 10, a move of (12, 5) begins one and (12, 15) does not. Once
        // begun, it goes on whatever the direction.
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
        // Copied first, because endDrag clears both.
        const QString key = m_dragKey;
        const qreal offset = m_dragOffset;
        // Measured against the row's width: with a threshold of 0.4 and a row of 400, a release at
        // 160 dismisses and one at 159 lets the tile go back.
        const bool far = offset >= rowWidth() * size::swipeThreshold;
        endDrag();
        // From where the drag let go, the tile slides on out.
        if (far)
            dismissFrom(key, offset);
        return;
    }
    // No drag took place, so the base class handles this as an ordinary release. After a drag it
    // is not told, so the swipe does not count as a click.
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

// Called while painting, so it never waits: it returns what is known and starts a load at most
// once for a URL. An entry with a null pixmap counts as known.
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

// Takes the URL by value, because the coroutine goes on after the caller's string may be gone.
QCoro::Task<> NotificationsList::loadPicture(QString url)
{
    const AliveCheck alive(this);
    // A local copy of the function, so it outlives the list if that is destroyed during the wait.
    const NotificationsContext::ImageLoader load = m_loadImage;
    QString path;
    try {
        path = co_await load(QUrl(url));
    } catch (...) {
        // The placeholder stays; a picture is not worth more than a line.
        appLog().debug(QStringLiteral("NotificationsList: no picture for a tile"));
    }
    // The list may have been destroyed while the load was waiting; no member may be touched before
    // this check.
    if (!alive)
        co_return;
    const qreal ratio = devicePixelRatioF();
    const int side = int(size::tileAvatar * ratio);
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path)) {
        // Scaled in device pixels until the shorter side fills the avatar. With an avatar of 40 at
        // ratio 2 the side is 80, and a 200 by 100 picture becomes 160 by 80. The ratio set next
        // makes it count as 80 by 40 when drawn.
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    // A failed picture is remembered as none, so it is not asked for on every paint.
    m_pictures.insert(url, pixmap);
    // The repaint calls picture again, which now finds the entry.
    viewport()->update();
}
