/*
 * Keeps one LiveConnectionAction for each user found and derives the list's rows from them.
 * setUsers() replaces the actions; when one reports a changed connection, showRows() copies the
 * users out of them again and gives the model the whole list. The delegate gets avatars through
 * picture(), which answers at once from m_pictures and starts a coroutine for a missing one. When
 * that load ends, the viewport is repainted so that the picture can be asked for again.
 */
#include "screens/people/user_search_results.h"

#include "screens/people/user_search_delegate.h"

#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"
#include "screens/people/connection_actions.h"
#include "screens/people/live_connection_action.h"
#include "screens/people/people_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

UserSearchResults::UserSearchResults(PeopleContext people, QWidget *parent)
    : KeyedListView(parent)
    , m_people(std::move(people))
{
    setObjectName(QStringLiteral("userSearchResults"));
    m_delegate = new UserSearchDelegate(
        &m_model, [this](const QString &url) { return picture(url); }, this);
    setModel(&m_model);
    setRowDelegate(m_delegate);
    setMouseTracking(true);
    connect(this, &KeyedListView::hitAreaClicked, this, [this](const QString &key, int area, const QString &) {
        if (area == UserSearchDelegate::actionArea)
            press(key);
    });
    // The rows have no action of their own: from the keyboard, Enter presses the row's action.
    connect(this, &KeyedListView::rowActivated, this, [this](const QString &key) {
        if (!underMouse())
            press(key);
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void UserSearchResults::retranslate()
{
    setAccessibleName(appTexts().search().searchUsers());
    m_delegate->forgetLayouts();
    viewport()->update();
}

void UserSearchResults::setUsers(const QList<PublicUser> &users)
{
    qDeleteAll(m_actions);
    m_actions.clear();
    for (const PublicUser &user : users) {
        auto *action = new LiveConnectionAction(user, m_people.sockets, this);
        connect(action, &LiveConnectionAction::connectionChanged, this, &UserSearchResults::showRows);
        m_actions.append(action);
    }
    // The rows are built once, after the loop, so the model never gets a half-filled list; with no
    // users this empties it.
    showRows();
}

void UserSearchResults::showRows()
{
    QList<UserSearchRow> rows;
    rows.reserve(m_actions.size());
    for (const LiveConnectionAction *action : std::as_const(m_actions))
        rows.append(UserSearchRow{action->user()});
    m_model.setRows(std::move(rows));
}

// Finds the first action whose user has this id, or null when no row has it; press() then does
// nothing.
LiveConnectionAction *UserSearchResults::actionOf(const QString &userId) const
{
    for (LiveConnectionAction *action : m_actions) {
        if (action->user().id == userId)
            return action;
    }
    return nullptr;
}

void UserSearchResults::press(const QString &userId)
{
    if (const LiveConnectionAction *action = actionOf(userId))
        pressConnectionAction(this, action->user(), m_people);
}

// Returns the cached picture or a null pixmap. An address stays in m_loading after its load, so it
// is requested at most once in the life of the view.
QPixmap UserSearchResults::picture(const QString &url)
{
    const auto it = m_pictures.constFind(url);
    if (it != m_pictures.cend())
        return *it;
    if (m_people.images && !m_loading.contains(url)) {
        m_loading.insert(url);
        spawn(loadPicture(url), QStringLiteral("UserSearchResults"));
    }
    return {};
}

QCoro::Task<> UserSearchResults::loadPicture(QString url)
{
    const AliveCheck alive(this);
    const std::shared_ptr<NetworkImageCache> images = m_people.images;
    QString path;
    try {
        path = co_await images->localFile(QUrl(url));
    } catch (...) {
        // The initial stays.
    }
    // Everything below uses members or the widget itself, so nothing may come before this check
    // once the wait is over.
    if (!alive)
        co_return;
    const qreal ratio = devicePixelRatioF();
    // The avatar's diameter in device pixels: a radius of 20 at a ratio of 1.5 would give 60.
    const int side = int(2 * peoplestyle::size::rowAvatarRadius * ratio);
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path)) {
        // Expanding makes the shorter side fit: for a side of 60, a 200 x 100 picture becomes 120
        // x 60 and still covers the circle.
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    // A failed load is stored too, as a null pixmap, and picture() then finds that entry.
    m_pictures.insert(url, pixmap);
    viewport()->update();
}
