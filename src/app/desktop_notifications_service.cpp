/*
 * Turns match, invitation, friendship and chat events into desktop notifications, and a tap on one
 * back into a page to open. A display method loads its records from the repositories, fetches a
 * picture and passes a Notice to show(), which takes the single turn at the server and stores the
 * id the server returns. The maps from our ids to server ids, back again, and to payloads describe
 * the same notices and have to change together. The work runs in coroutines that can outlive the
 * service, so members are touched after a co_await only once AliveCheck has been asked.
 */
#include "app/desktop_notifications_service.h"
#include "platform/alive_check.h"

#include "i18n/language_settings.h"
#include "models/enums.h"
#include "models/platform_catalogue.h"
#include "models/route_names.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "services/rawg_service.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

namespace {

// The action key the notification standard reserves for a click on the notice itself; show() sends
// it and onActionInvoked() compares against it.
const QString defaultAction = QStringLiteral("default");
// The notification server's own display time.
constexpr qint32 kServerDefaultTimeout = -1;

QString logPrefix()
{
    return QStringLiteral("DesktopNotificationsService: ");
}

// The prefix test is case-sensitive; an empty text, a file URL or a bare path gives false.
bool isWebUrl(const QString &url)
{
    return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}

ChatUser chatUserOf(const UserData &user)
{
    return ChatUser{user.id, user.name, user.thumb, user.username};
}

// The generic lambda is compiled for every payload type, so a type added to Payload needs a
// toJsonText() that yields UTF-8.
QString payloadText(const DesktopNotificationsService::Payload &payload)
{
    return std::visit([](const auto &value) { return QString::fromUtf8(value.toJsonText()); }, payload);
}

} // namespace

// Holds the service's one turn at the server: a show or close runs alone, so two
// messages of one conversation never both take a new server id.
class DesktopNotificationsService::Turn
{
public:
    // Does not set m_busy itself: waitTurn() has done so. Create the Turn right after it, with no
    // co_await between, or the flag could stay set and block later shows and closes.
    explicit Turn(DesktopNotificationsService *service)
        : m_service(service)
    {
    }
    // A copy would release the turn twice, the second time perhaps while another coroutine holds
    // it.
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    // The flag falls before the signal goes out, because a waiter woken by it tests m_busy again.
    // If the service died during the turn, the QPointer is null and there is nothing to release.
    ~Turn()
    {
        if (m_service) {
            m_service->m_busy = false;
            emit m_service->unlocked();
        }
    }

private:
    QPointer<DesktopNotificationsService> m_service;
};

// The options parameter is already moved from when m_pictures is built, so the folder is read from
// m_options, which must therefore be declared before m_pictures.
DesktopNotificationsService::DesktopNotificationsService(std::shared_ptr<FreedesktopNotifications> server,
                                                         Options options, QObject *parent)
    : QObject(parent)
    , m_server(std::move(server))
    , m_options(std::move(options))
    , m_pictures(m_options.pictureFolder)
{
    connect(m_server.get(), &FreedesktopNotifications::actionInvoked, this,
            &DesktopNotificationsService::onActionInvoked);
    // The second value of the signal is ignored: however the notice ended, its entries go. For one
    // that closeLocked() removed, forget() finds nothing left to do.
    connect(m_server.get(), &FreedesktopNotifications::notificationClosed, this,
            [this](quint32 serverId, quint32) { forget(serverId); });
    connect(m_server.get(), &FreedesktopNotifications::serverChanged, this,
            &DesktopNotificationsService::onServerChanged);
}

DesktopNotificationsService::~DesktopNotificationsService() = default;

DesktopNotificationsService::PictureSource
DesktopNotificationsService::picturesFrom(std::shared_ptr<NetworkImageCache> cache)
{
    // The returned function shares ownership of the cache, so the cache lives at least as long as
    // the picture source.
    return [cache = std::move(cache)](QUrl url) { return cache->localFile(std::move(url)); };
}

QString DesktopNotificationsService::chatId(const QString &conversationId)
{
    // One id per conversation, so a later message replaces the notice of the earlier one:
    // conversation "c1" is "chat:c1". The prefix keeps it apart from "summary" and the "notice:"
    // ids.
    return QStringLiteral("chat:") + conversationId;
}

QString DesktopNotificationsService::summaryId()
{
    return QStringLiteral("summary");
}

// Returns our own ids, not the server's, sorted for a stable order. The list is a copy, which lets
// deleteAllNotifications() remove entries while walking it.
QStringList DesktopNotificationsService::shownIds() const
{
    QStringList ids = m_serverIds.keys();
    ids.sort();
    return ids;
}

// Looked up at each call rather than kept, so a notice takes the language that is current when its
// text is made.
const TextCatalog &DesktopNotificationsService::texts() const
{
    return m_options.texts ? m_options.texts() : LanguageSettings::instance().currentTexts();
}

RepositoryHub &DesktopNotificationsService::hub()
{
    return m_options.hub ? m_options.hub() : RepositoryHub::instance();
}

SecureStorage &DesktopNotificationsService::storage()
{
    // The process's storage is fetched at first need and then kept in the options; a signedInUser
    // option makes this path unnecessary.
    if (!m_options.storage)
        m_options.storage = secureStorage();
    return *m_options.storage;
}

// The language change is started but not awaited: the caller goes on loading, and texts() later
// uses whatever is current by then.
void DesktopNotificationsService::refreshLanguage()
{
    if (m_options.refreshLanguage) {
        m_options.refreshLanguage();
        return;
    }
    // The lambda captures nothing because its coroutine may outlive the lambda object, and
    // captures would be lost with it.
    auto follow = []() -> QCoro::Task<> { co_await LanguageSettings::instance().useDeviceLanguage(); };
    spawn(follow(), QStringLiteral("DesktopNotificationsService"));
}

QString DesktopNotificationsService::nextNoticeId()
{
    // Whole seconds name these notices; two in one second would replace each other,
    // so a later one takes the next free second.
    const QDateTime now = m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
    // With the last second at 99 and the clock at 100, three calls give 100, 101 and 102. A clock
    // that steps back still yields a higher number.
    const qint64 second = qMax(now.toSecsSinceEpoch(), m_lastNoticeSecond + 1);
    m_lastNoticeSecond = second;
    return QStringLiteral("notice:") + QString::number(second);
}

// On return the caller owns the turn and must put it in a Turn at once. It throws when the service
// is gone.
QCoro::Task<> DesktopNotificationsService::waitTurn()
{
    const AliveCheck alive(this);
    // A loop, since one unlocked signal can wake several waiters and only the first finds the flag
    // clear. The alive test comes first so that m_busy is not read from a destroyed service.
    while (alive && m_busy)
        co_await qCoro(this, &DesktopNotificationsService::unlocked);
    // A plain return would tell the caller that it holds the turn.
    if (!alive)
        throw NotificationServerError("DesktopNotificationsService: gone");
    // No co_await lies between the last test and this line, so no other coroutine can slip in and
    // take the same turn.
    m_busy = true;
}

QCoro::Task<std::optional<QString>> DesktopNotificationsService::signedInUser()
{
    std::optional<QString> id;
    if (m_options.signedInUser)
        id = m_options.signedInUser();
    else
        id = co_await storage().read(QString::fromLatin1(securekeys::userId));
    // An empty id counts as signed out, so callers need only test whether there is a value.
    if (id && id->isEmpty())
        id.reset();
    co_return id;
}

// Fetches the capabilities ahead of the first notice. On failure they stay unset and
// markupBodies() asks again.
QCoro::Task<> DesktopNotificationsService::initialize()
{
    try {
        m_capabilities = co_await m_server->capabilities();
        appLog().info(logPrefix() + QStringLiteral("server capabilities: ") + m_capabilities->join(u' '));
    } catch (...) {
        // Notifications are shown anyway; the server may come later.
        appLog().warning(logPrefix() + QStringLiteral("no notification server: ")
                         + describeException(std::current_exception()));
    }
}

// Tells whether the body must be escaped. The answer is kept until the server changes; a failed
// query is not kept, so the next notice asks again.
QCoro::Task<bool> DesktopNotificationsService::markupBodies()
{
    if (!m_capabilities) {
        try {
            m_capabilities = co_await m_server->capabilities();
        } catch (...) {
            co_return true; // unknown: escaping is the safe side
        }
    }
    co_return m_capabilities->contains(QStringLiteral("body-markup"));
}

// Returns the painted file, or an empty text for no picture, a failed download or a service that
// is gone. Callers must therefore check alive themselves; a missing picture does not stop the
// notice.
QCoro::Task<QString> DesktopNotificationsService::picture(QString id, NotificationPictures::Style style, QString url)
{
    // Only pictures from the web: a server-given text naming a local file is never shown.
    if (!isWebUrl(url) || !m_options.pictures)
        co_return QString();
    const AliveCheck alive(this);
    try {
        const QString file = co_await m_options.pictures(QUrl(url));
        if (!alive)
            co_return QString();
        co_return m_pictures.paint(id, style, file, url);
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("no picture for a notification: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
    co_return QString();
}

// Prepares the whole call first and takes the turn only for the exchange with the server and the
// update of the maps.
QCoro::Task<> DesktopNotificationsService::show(Notice notice)
{
    const AliveCheck alive(this);
    const bool markup = co_await markupBodies();
    if (!alive)
        co_return;
    DesktopNotice call;
    call.appName = m_options.appName;
    call.appIcon = notice.icon.isEmpty() ? m_options.appIcon : notice.icon;
    call.summary = notice.title;
    // A server that reads markup would take signs such as & in a message as syntax; one that does
    // not would show the escapes literally.
    call.body = markup ? notice.body.toHtmlEscaped() : notice.body;
    // Actions are pairs of key and label. Without a payload there is nothing to open, so none is
    // offered.
    if (notice.payload)
        call.actions = {defaultAction, notice.title};
    // The standard wants a byte here; a plain int would travel over D-Bus as another type.
    call.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency)));
    call.expireTimeout = kServerDefaultTimeout;
    // The icon name doubles as the name of the app's desktop file, so the two must agree.
    call.hints.insert(QStringLiteral("desktop-entry"), m_options.appIcon);
    if (!notice.category.isEmpty())
        call.hints.insert(QStringLiteral("category"), notice.category);
    if (!notice.picture.isEmpty())
        call.hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notice.picture).toString());

    co_await waitTurn();
    if (!alive)
        co_return;
    Turn turn(this);
    // Read only while holding the turn. Of two messages for "chat:c1", the first sends 0, meaning
    // a new notice, and gets, say, 7; the second has waited, finds 7 and replaces it.
    call.replacesId = m_serverIds.value(notice.id);
    const quint32 shown = co_await m_server->notify(call);
    if (!alive)
        co_return;
    // The server may answer with a new id, say 9 for 7. If 7 stayed in m_ids, a late close signal
    // for it would make forget() drop the entries of the notice now shown as 9.
    if (call.replacesId != 0 && call.replacesId != shown)
        m_ids.remove(call.replacesId);
    m_serverIds.insert(notice.id, shown);
    m_ids.insert(shown, notice.id);
    // A replacement without a payload must not inherit the one of the notice before it.
    if (notice.payload)
        m_payloads.insert(notice.id, *notice.payload);
    else
        m_payloads.remove(notice.id);
}

// Waits for the turn even when the id is unknown, since a show() for it may still be awaiting its
// server id.
QCoro::Task<> DesktopNotificationsService::close(QString id)
{
    const AliveCheck alive(this);
    co_await waitTurn();
    if (!alive)
        co_return;
    Turn turn(this);
    co_await closeLocked(id);
}

// The caller must hold the turn; waiting for it here would never end, as the caller itself keeps
// m_busy set.
QCoro::Task<> DesktopNotificationsService::closeLocked(QString id)
{
    // The entries go before the server is called, so the close signal that follows finds none. A
    // missing id gives 0, which the server never assigns.
    const quint32 shown = m_serverIds.take(id);
    m_payloads.remove(id);
    if (shown == 0)
        co_return;
    m_ids.remove(shown);
    co_await m_server->closeNotification(shown);
}

// Drops one notice from all three maps. The grouped chat messages stay, and leave only through
// deleteRoomMessages() or deleteAllNotifications().
void DesktopNotificationsService::forget(quint32 serverId)
{
    const auto it = m_ids.constFind(serverId);
    if (it == m_ids.cend())
        return;
    // Copied, because erasing the entry ends the life of the text the iterator points to.
    const QString id = *it;
    m_ids.erase(it);
    m_serverIds.remove(id);
    m_payloads.remove(id);
}

void DesktopNotificationsService::onServerChanged()
{
    // A new server knows none of our ids.
    m_serverIds.clear();
    m_ids.clear();
    m_payloads.clear();
    // The new server may treat markup differently, so the next show() asks it.
    m_capabilities.reset();
}

// A failure is logged and ends here, so the caller does not learn of it.
QCoro::Task<> DesktopNotificationsService::displayMatchReady(MatchReadyPayload payload)
{
    refreshLanguage();
    const AliveCheck alive(this);
    try {
        const MatchData match = co_await hub().matchRepository().getMatchById(payload.match);
        if (!alive)
            co_return;
        const GameData game = co_await hub().gameRepository().getGameById(match.game);
        if (!alive)
            co_return;
        const QString cover = cropRawgImageUrl(game.background.value_or(QString()));
        Notice notice;
        // The "game:" prefix keeps this picture's id apart from those of users and matches, whose
        // ids could be equal.
        notice.picture = co_await picture(QStringLiteral("game:") + game.id, NotificationPictures::Style::cover, cover);
        if (!alive)
            co_return;
        // Taken only when the data is in, so a failed load uses up no id.
        notice.id = nextNoticeId();
        notice.title = texts().notifications().matchReady();
        notice.body = texts().notifications().matchStarted(payload.title);
        notice.payload = match;
        co_await show(std::move(notice));
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("match ready not shown: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
}

// Both match and user must load, or no notice appears. Unlike displayMatchReady(), the failure
// goes to logAndRethrow().
QCoro::Task<> DesktopNotificationsService::displayInvitation(MatchInvitation invitation)
{
    refreshLanguage();
    const AliveCheck alive(this);
    try {
        const MatchData match = co_await hub().matchRepository().getMatchById(invitation.match);
        if (!alive)
            co_return;
        const UserData user = co_await hub().userRepository().getUserById(invitation.user);
        if (!alive)
            co_return;
        appLog().info(logPrefix() + QStringLiteral("invitation: ") + QString::fromUtf8(invitation.toJsonText()));
        Notice notice;
        if (invitation.img && !invitation.img->isEmpty()) {
            notice.picture = co_await picture(QStringLiteral("match:") + match.id, NotificationPictures::Style::logo,
                                              cropRawgImageUrl(*invitation.img));
            if (!alive)
                co_return;
        }
        notice.id = nextNoticeId();
        // With "Invited to" as the text, "Friday" as the name and "PC" as the platform, the title
        // reads "Invited to Friday | PC".
        notice.title = texts().notifications().invitedTo() + QLatin1Char(' ') + invitation.name + QStringLiteral(" | ")
            + platformInfoForRawgId(rawgId(match.platform)).name;
        notice.body = QLatin1Char('@') + user.username;
        notice.payload = match;
        co_await show(std::move(notice));
    } catch (...) {
        logAndRethrow(logPrefix() + QStringLiteral("Error displaying invitation: "));
    }
}

QCoro::Task<> DesktopNotificationsService::requestConnection(ConnectionRequest request)
{
    refreshLanguage();
    const AliveCheck alive(this);
    try {
        const UserData sender = co_await hub().userRepository().getUserById(request.sender);
        if (!alive)
            co_return;
        Notice notice;
        notice.picture
            = co_await picture(QStringLiteral("user:") + sender.id, NotificationPictures::Style::circle, sender.thumb);
        if (!alive)
            co_return;
        notice.id = nextNoticeId();
        notice.title = texts().notifications().connectionRequestTitle();
        notice.body = texts().notifications().connectionRequest(sender.name);
        // A tap needs only the type of this payload: openPayload() goes to the notifications page
        // without reading its fields.
        notice.payload = request;
        co_await show(std::move(notice));
    } catch (...) {
        logAndRethrow(logPrefix() + QStringLiteral("connection request not shown: "));
    }
}

// Has no catch, so a failed load or show reaches the caller. The details come back empty if the
// service goes before the notice is built.
QCoro::Task<LocalNotificationDetails>
DesktopNotificationsService::showRequestAcceptedNotification(AcceptedConnection accepted)
{
    const AliveCheck alive(this);
    // The receiver of the request is the one who accepted it, hence the person named and pictured.
    const UserData user = co_await hub().userRepository().getUserById(accepted.request.receiver);
    if (!alive)
        co_return LocalNotificationDetails{};
    Notice notice;
    notice.picture
        = co_await picture(QStringLiteral("user:") + user.id, NotificationPictures::Style::circle, user.thumb);
    if (!alive)
        co_return LocalNotificationDetails{};
    notice.id = nextNoticeId();
    notice.title = texts().notifications().connectionAcceptedTitle();
    notice.body = texts().notifications().connectionAccepted(user.name);
    notice.payload = accepted;
    // Filled before the notice is moved into show(), which leaves its texts unspecified.
    LocalNotificationDetails details{notice.title, notice.body, payloadText(accepted)};
    co_await show(std::move(notice));
    co_return details;
}

QCoro::Task<> DesktopNotificationsService::displayRoomMessage(ChatMessage message)
{
    refreshLanguage();
    const AliveCheck alive(this);
    try {
        // The message joins its conversation's group before the first co_await, so it counts in
        // the summary even if its own notice fails. The empty test guards first(), which needs an
        // element.
        auto group = std::find_if(m_shownRoomMessages.begin(), m_shownRoomMessages.end(), [&](const auto &messages) {
            return !messages.isEmpty() && messages.first().conversation == message.conversation;
        });
        if (group == m_shownRoomMessages.end())
            m_shownRoomMessages.append(QList<ChatMessage>{message});
        else
            group->append(message);

        // Only whether someone is signed in matters; the id is not compared with the message's
        // creator.
        const std::optional<QString> me = co_await signedInUser();
        if (!alive)
            co_return;
        if (!me) {
            appLog().debug(QStringLiteral("Notification Error: currentUserId is null. Aborting."));
            co_return;
        }
        const UserData sender = co_await hub().userRepository().getUserById(message.creator);
        if (!alive)
            co_return;
        Notice notice;
        notice.picture
            = co_await picture(QStringLiteral("user:") + sender.id, NotificationPictures::Style::circle, sender.thumb);
        if (!alive)
            co_return;
        notice.id = chatId(message.conversation);
        notice.title = sender.name;
        notice.body = message.content;
        notice.category = QStringLiteral("im.received");
        notice.payload = message;
        co_await show(std::move(notice));
        if (!alive)
            co_return;
        // Conversations count, not messages: three messages in one chat give no summary, and the
        // first in a second chat brings it up.
        if (m_shownRoomMessages.size() >= 2)
            co_await showSummary();
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("chat message not shown: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
}

// Three messages in one chat and one in another give "2 chats" and "4 new messages". The fixed id
// makes each summary replace the last, and without a payload it offers no tap action.
QCoro::Task<> DesktopNotificationsService::showSummary()
{
    qsizetype messages = 0;
    for (const QList<ChatMessage> &group : std::as_const(m_shownRoomMessages))
        messages += group.size();
    Notice notice;
    notice.id = summaryId();
    notice.title = QString::number(m_shownRoomMessages.size()) + QStringLiteral(" chats");
    notice.body = QString::number(messages) + QStringLiteral(" new messages");
    notice.icon = m_options.appIcon;
    co_await show(std::move(notice));
}

QCoro::Task<> DesktopNotificationsService::deleteRoomMessages(QString conversationId)
{
    const AliveCheck alive(this);
    try {
        // The group goes before anything is awaited, so a message arriving meanwhile starts a
        // fresh group.
        m_shownRoomMessages.removeIf([&](const QList<ChatMessage> &group) {
            return !group.isEmpty() && group.first().conversation == conversationId;
        });
        co_await close(chatId(conversationId));
        if (!alive)
            co_return;
        // With one chat left its own notice is enough and the summary closes; with two or more it
        // is rewritten with the new counts. Closing a summary that was never shown does nothing.
        if (m_shownRoomMessages.size() < 2) {
            co_await close(summaryId());
        } else {
            const std::optional<QString> me = co_await signedInUser();
            if (alive && me)
                co_await showSummary();
        }
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("notifications of a room not removed: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
}

QCoro::Task<> DesktopNotificationsService::deleteAllNotifications()
{
    const AliveCheck alive(this);
    try {
        m_shownRoomMessages.clear();
        co_await waitTurn();
        if (!alive)
            co_return;
        // One turn covers the whole walk, which is why closeLocked() is used: close() would wait
        // for the turn held here.
        Turn turn(this);
        for (const QString &id : shownIds()) {
            // Each close suspends, so the service may have gone since the last round.
            if (!alive)
                co_return;
            co_await closeLocked(id);
        }
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("notifications not removed: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
}

void DesktopNotificationsService::onActionInvoked(quint32 serverId, const QString &action)
{
    const auto it = m_ids.constFind(serverId);
    if (it == m_ids.cend()) {
        appLog().warning(logPrefix()
                         + QStringLiteral("tap on notification %1, which is not ours, ignored").arg(serverId));
        return;
    }
    const auto payload = m_payloads.constFind(*it);
    // Another action, or a notice without a payload, opens nothing but still reports tapHandled,
    // so a listener is not left waiting.
    if (action != defaultAction || payload == m_payloads.cend()) {
        emit tapHandled();
        return;
    }
    // tap() takes its own copy: the server may close the notice right after the tap, and forget()
    // then removes the stored payload while the page is still loading.
    spawn(tap(*payload), QStringLiteral("DesktopNotificationsService"));
}

QCoro::Task<> DesktopNotificationsService::tap(Payload payload)
{
    const AliveCheck alive(this);
    try {
        co_await openPayload(std::move(payload));
    } catch (...) {
        logFailure(logPrefix() + QStringLiteral("a tapped notification cannot be opened: "), std::current_exception());
    }
    // Sent after a failed opening too: it means the tap is dealt with, not that a page opened.
    if (alive)
        emit tapHandled();
}

void DesktopNotificationsService::navigate(const NotificationRoute &route)
{
    // Until a navigator is set, a route is logged and dropped, not kept for later.
    if (!m_navigate) {
        appLog().warning(logPrefix() + QStringLiteral("no router yet for ") + route.location);
        return;
    }
    m_navigate(route);
}

// Picks the page by payload type. The flag in the route chooses push, which match and
// notifications pages use, or go, which chats use along with the person to talk to.
QCoro::Task<> DesktopNotificationsService::openPayload(Payload payload)
{
    const AliveCheck alive(this);
    if (const auto *match = std::get_if<MatchData>(&payload)) {
        navigate({routes::withParameter(routes::match, match->id), true, std::nullopt});
    } else if (std::holds_alternative<ConnectionRequest>(payload)) {
        navigate({QString::fromLatin1(routes::notifications), true, std::nullopt});
    } else if (const auto *accepted = std::get_if<AcceptedConnection>(&payload)) {
        const UserData user = co_await hub().userRepository().getUserById(accepted->request.receiver);
        if (alive)
            navigate({QString::fromLatin1(routes::chat), false, chatUserOf(user)});
    } else if (const auto *message = std::get_if<ChatMessage>(&payload)) {
        // For a message that is not between users, the conversation id is the match id.
        if (message->type != ChatMessageType::user) {
            navigate({routes::withParameter(routes::match, message->conversation), true, std::nullopt});
            co_return;
        }
        const ChatMessage chat = *message;
        UserData user = co_await hub().userRepository().getUserById(chat.creator);
        if (!alive)
            co_return;
        const std::optional<QString> me = co_await signedInUser();
        if (!alive)
            co_return;
        // A chat opens with the other person. If "u1" is signed in and also wrote the message, the
        // partner is looked up through the conversation, used here as the friendship; if none is
        // found, the creator stays.
        if (me && *me == user.id) {
            const std::optional<UserData> partner
                = co_await hub().userRepository().getUserByFriendship(chat.conversation);
            if (!alive)
                co_return;
            if (partner)
                user = *partner;
        }
        navigate({QString::fromLatin1(routes::chat), false, chatUserOf(user)});
    }
}
