/*
 * Gives the realtime tests a client they can seed, drive and inspect. The free helpers write rows
 * straight into the local store and read them back, waiting for the database each time, while the
 * Json builders shape server payloads around the same ids, so both sides meet on the same keys.
 * RealtimeFixture::setUp comes first and leaves the service created but not started;
 * startConnected then brings it online. From there a test acts through the backend or the service
 * and looks at the store, the recorded events or the backend's own record. AppConfig, the service
 * locator and AppDatabase are shared by the whole process, so cases are separated by
 * resetBackendChat and clearStore, not by new fixtures.
 */
#pragma once

// The real client of one test process: SocketsService with its SQLite store file
// and the realtime registrars, against the socket.io test backend, which plays the
// backend and the other user. Desktop notifications are recorded, not shown.

#include "database/app_database.h"
#include "models/iso_date.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "services/local_notifications_service.h"
#include "realtime/realtime_registrars.h"
#include "services/sockets_service.h"
#include "support/await_task.h"
#include "support/recording_local_notifications.h"
#include "support/slow_secure_storage.h"
#include "support/test_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <memory>

namespace realtimetest {

using namespace std::chrono_literals;

// Ids and usernames differ in text (u-ana against ana), so a value put in the wrong field does not
// match by accident.
inline const QString me = QStringLiteral("u-ana");
inline const QString myName = QStringLiteral("ana");
inline const QString peer = QStringLiteral("u-ben");
inline const QString peerName = QStringLiteral("ben");
inline const QString myToken = QStringLiteral("tok-ana");
// The one-to-one conversation of ana and ben (a friendship id) and a match chat.
inline const QString chat = QStringLiteral("f-ana-ben");
// Also serves as a conversation id: resetBackendChat registers a conversation under it for the
// match chat.
inline const QString matchId = QStringLiteral("m-1");
inline const QString gameId = QStringLiteral("g-1");

// Everything the shared logger writes while it lives.
class LogCapture
{
public:
    // The observer holds this object's address, so it must be removed before records goes away;
    // the destructor body does that, as members are destroyed after it.
    LogCapture()
        : m_id(appLog().addObserver([this](const AppLogger::Record &r) { records << r; }))
    {
    }
    ~LogCapture() { appLog().removeObserver(m_id); }
    // A copy would hold the same observer id and remove it a second time, while new records still
    // went to the first object.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Counts records of exactly this level whose text begins with start; a more severe record is
    // not included.
    int count(AppLogger::Level level, const QString &start) const
    {
        int n = 0;
        for (const auto &r : records)
            n += (r.level == level && r.message.startsWith(start)) ? 1 : 0;
        return n;
    }

    // Declared before m_id, so the list exists by the time m_id's initialiser registers the
    // observer that appends to it.
    QList<AppLogger::Record> records;

private:
    int m_id;
};

// Local events of some names, as subscribers see them.
struct LocalEvent {
    // Kept with the data because events of all recorded names share one list; local() picks them
    // apart by it.
    QString name;
    SocketData data;
};

// Row appears only in the return type, so callers must name it, as in
// rowsOf<UserData>(UserTable()); Table is deduced. Each ? in clauses takes its value from params,
// in order.
template<class Row, class Table>
QList<Row> rowsOf(const Table &table, const QString &clauses = {}, const QList<SqlValue> &params = {})
{
    // Captures copies, so the job does not depend on the caller's arguments when the database gets
    // to run it.
    auto job = [table, clauses, params](StoreSession &session) { return session.selectRows(table, clauses, params); };
    return testkit::awaitTask(AppDatabase::instance().read(std::move(job)));
}

template<class Companion>
void store(const Companion &companion)
{
    // Waits for the write, so a test can read the row or trigger a reconnect right after store()
    // returns.
    testkit::awaitTask(AppDatabase::instance().insertOrUpdate(companion));
}

inline QList<ChatMessageData> messages(const QString &conversation = chat)
{
    // Oldest first, with the id settling equal dates, so the order is the same on each run and
    // last() is the newest row.
    return rowsOf<ChatMessageData>(
        ChatMessageTable(), QStringLiteral("WHERE \"conversation\" = ? ORDER BY \"date\", \"id\""), {conversation});
}

// Reads the store afresh on each call, so QTRY macros can poll it. A missing row gives nullopt;
// check that before using -> on the result.
inline std::optional<ChatMessageData> message(const QString &id)
{
    const auto rows = rowsOf<ChatMessageData>(ChatMessageTable(), QStringLiteral("WHERE \"id\" = ?"), {id});
    return rows.isEmpty() ? std::nullopt : std::optional<ChatMessageData>(rows.first());
}

inline std::optional<MatchData> matchRow(const QString &id = matchId)
{
    const auto rows = rowsOf<MatchData>(MatchTable(), QStringLiteral("WHERE \"id\" = ?"), {id});
    return rows.isEmpty() ? std::nullopt : std::optional<MatchData>(rows.first());
}

inline QList<NotificationData> notificationRows()
{
    return rowsOf<NotificationData>(NotificationTable(), QStringLiteral("ORDER BY \"id\""));
}

inline void storeUser(const QString &id, const QString &username)
{
    UserCompanion user;
    user.id = id;
    // The name for ana becomes ANA, so a test can tell whether the name or the username was used.
    user.name = username.toUpper();
    user.username = username;
    user.thumb = QString();
    user.image = QString();
    // Fresh, so the repositories never ask the backend for it.
    user.lastUpdated = QDateTime::currentDateTime().addSecs(3600);
    user.subscriptionStatus = SubscriptionStatus::free;
    store(user);
}

inline void storeGame(const QString &id = gameId)
{
    GameCompanion game;
    game.id = id;
    game.name = QStringLiteral("Rocket Arena");
    game.slug = QStringLiteral("rocket-arena");
    game.apiId = 3498;
    game.platforms = QList<PlatformId>{PlatformId::pc};
    game.background = std::optional<QString>();
    game.screenshots = QStringList{};
    game.description = QStringLiteral("cars and balls");
    game.lastUpdated = QDateTime::currentDateTime();
    store(game);
}

// Ben owns the match, and its game is gameId whatever id is passed. Title, description and
// duration differ from those in matchJson, so a test can see whether the server's version has
// replaced this row.
inline void storeMatch(const QString &id = matchId, QStringList joined = {})
{
    MatchCompanion match;
    match.id = id;
    match.game = gameId;
    match.title = QStringLiteral("Friday squad");
    match.platform = PlatformId::pc;
    match.date = QDateTime::currentDateTime().addDays(1);
    match.user = peer;
    match.description = QStringLiteral("ranked");
    match.duration = 60;
    match.isPrivate = false;
    match.tournament = std::optional<QString>();
    match.status = MatchStatus::waiting;
    match.joined = std::move(joined);
    match.inviteds = QStringList{};
    match.blockedUsers = QStringList{};
    match.createdAt = QDateTime::currentDateTime();
    match.lastUpdated = QDateTime::currentDateTime();
    match.lanEnabled = false;
    store(match);
}

inline void storeNotification(const QString &id, NotificationType type, const QString &sender, bool read = false)
{
    NotificationCompanion n;
    n.id = id;
    n.type = type;
    n.title = QStringLiteral("note ") + id;
    n.thumb = std::optional<QString>();
    n.sender = std::optional<QString>(sender);
    n.path = QStringLiteral("/notifications");
    n.read = read;
    n.date = QDateTime::currentDateTime();
    store(n);
}

// A stored message row, confirmed unless said pending.
inline void storeMessage(const QString &id, const QString &creator, const QDateTime &date, bool pending = false,
                         const QString &conversation = chat, ChatMessageType type = ChatMessageType::user)
{
    // Goes around the service, so storing a pending row sends nothing by itself; the catch-up
    // tests rely on a later connect to pick it up.
    ChatMessageCompanion row;
    row.id = id;
    // The same for pending and confirmed rows: what tells them apart is sendState below.
    row.status = ChatMessageStatus::sent;
    row.content = QStringLiteral("text of ") + id;
    row.conversation = conversation;
    row.creator = creator;
    row.date = date;
    row.type = type;
    row.sendState = pending ? SendState::pending : SendState::confirmed;
    store(row);
}

// A backend match as the server sends it.
inline QJsonObject matchJson(const QString &id = matchId, int status = 0)
{
    // The title is Saturday squad where storeMatch writes Friday squad; the catch-up test checks
    // for it to prove the row came from the server.
    return QJsonObject{{QStringLiteral("_id"), id},
                       {QStringLiteral("game"), gameId},
                       {QStringLiteral("platform"), 4},
                       {QStringLiteral("date"), QStringLiteral("2030-01-01T18:00:00.000Z")},
                       {QStringLiteral("user"), peer},
                       {QStringLiteral("inviteds"), QJsonArray{}},
                       {QStringLiteral("title"), QStringLiteral("Saturday squad")},
                       {QStringLiteral("description"), QStringLiteral("casual")},
                       {QStringLiteral("duration"), 90},
                       {QStringLiteral("joined"), QJsonArray{peer}},
                       {QStringLiteral("private"), false},
                       {QStringLiteral("tournament"), QJsonValue::Null},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("createdAt"), QStringLiteral("2029-12-01T10:00:00.000Z")},
                       {QStringLiteral("lanEnabled"), false},
                       {QStringLiteral("blockedUsers"), QJsonArray{}}};
}

// The _id is fixed, so two requests built here count as the same one even with different senders.
inline QJsonObject connectionRequestJson(const QString &sender, const QString &receiver)
{
    return QJsonObject{{QStringLiteral("sender"), sender},
                       {QStringLiteral("receiver"), receiver},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T10:00:00.000Z")},
                       {QStringLiteral("updatedAt"), QStringLiteral("2026-01-01T10:00:00.000Z")},
                       {QStringLiteral("_id"), QStringLiteral("req-1")}};
}

// Takes its id from chat, so messages stored or built with the default conversation belong to this
// friendship.
inline QJsonObject friendshipJson()
{
    return QJsonObject{{QStringLiteral("_id"), chat},
                       {QStringLiteral("user1"), me},
                       {QStringLiteral("user2"), peer},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T10:00:00.000Z")}};
}

// The date is fixed, so several messages built here tie on it and messages() then orders them by
// id.
inline QJsonObject chatMessageJson(const QString &id, const QString &creator, const QString &content, int type = 0,
                                   const QString &conversation = chat)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("conversation"), conversation},
                       {QStringLiteral("creator"), creator},
                       {QStringLiteral("date"), QStringLiteral("2026-03-01T12:00:00.000Z")}};
}

// Call setUp once and go on only if it returns true; then startConnected. Between cases,
// resetBackendChat renews the server's side and clearStore the client's.
class RealtimeFixture
{
public:
    TestBackend backend;
    // The fixture reads and writes here directly, so its own access is not slowed by the delay a
    // test sets on clientStorage, which wraps this same object.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    // What the client reads and writes: the values above, reads as slow as the test makes them.
    std::shared_ptr<SlowSecureStorage> clientStorage = std::make_shared<SlowSecureStorage>(storage);
    std::shared_ptr<RecordingLocalNotifications> desktop = std::make_shared<RecordingLocalNotifications>();
    std::shared_ptr<SocketsService> service;
    QList<LocalEvent> localEvents;

    // reconnectDelay: how long the client waits before it connects again after a loss.
    bool setUp(QString &error, std::chrono::milliseconds reconnectDelay = 50ms)
    {
        TestBackend::Options options;
        // Pairs a token with its user as token=userId, here tok-ana=u-ana, matching the session
        // stored below.
        options.tokens = QStringList{myToken + u'=' + me};
        if (!backend.start(options)) {
            // The service is still null on this path, so the caller must stop, as initTestCase
            // does with QFAIL.
            error = backend.errorString();
            return false;
        }
        // Comes after the backend's start, since both addresses are asked of the running backend.
        AppConfig::setValues({{QStringLiteral("API_URL"), backend.url(QString())},
                              {QStringLiteral("SOCKETS_URL"), backend.url(QStringLiteral("/"))}});
        storeSession(myToken, me);
        // Written apart from storeSession, which covers only the token and the user id; a later
        // signIn therefore leaves this name in place.
        storage->setValue(QString::fromLatin1(securekeys::username), myName);
        serviceLocator().registerSingleton<SecureStorage>(clientStorage);
        serviceLocator().registerSingleton<LocalNotificationsService>(desktop);

        socketio::SocketIoOptions socketOptions;
        // With the delay equal to its maximum and no random part, the wait does not grow between
        // attempts: 300ms stays 300ms, which gives a test a known time offline.
        socketOptions.reconnectionDelay = reconnectDelay;
        socketOptions.reconnectionDelayMax = reconnectDelay;
        socketOptions.randomizationFactor = 0;
        service = std::make_shared<SocketsService>(clientStorage, socketOptions);
        // The locator shares this very instance, so code that looks the service up works on the
        // one the test drives.
        serviceLocator().registerSingleton<SocketsService>(service);
        // Done while the service is not yet started, so the registrars are in place before the
        // first connect.
        installRealtimeRegistrars(*service);
        resetBackendChat();
        return true;
    }

    // The session the client finds in its storage.
    void storeSession(const QString &token, const QString &userId)
    {
        storage->setValue(QString::fromLatin1(securekeys::token), token);
        storage->setValue(QString::fromLatin1(securekeys::userId), userId);
    }

    // Signs the player in on the backend and stores that session; returns its token.
    QString signIn(const TestBackend::User &user)
    {
        const QString token = backend.signIn(user.username, user.password);
        storeSession(token, user.id);
        return token;
    }

    // The backend's chat side from scratch: ana and ben share a chat and a match chat.
    void resetBackendChat()
    {
        // Clears first and then adds the conversations; the other order would leave the backend
        // without them.
        backend.resetChat();
        backend.setConversations({{chat, QJsonArray{me, peer}}, {matchId, QJsonArray{me, peer}}});
    }

    // Records the local events of these names from now on.
    void recordLocal(const QStringList &names)
    {
        // The handler keeps this, so the fixture must outlive event delivery. Call it before the
        // action under test, as earlier events are not recorded.
        for (const QString &name : names)
            service->on(name, nullptr, [this, name](const SocketData &data) { localEvents << LocalEvent{name, data}; });
    }

    QList<LocalEvent> local(const QString &name) const
    {
        QList<LocalEvent> found;
        for (const LocalEvent &event : localEvents) {
            if (event.name == name)
                found << event;
        }
        return found;
    }

    // The socket is tested first because there may be none yet; service itself must already be set
    // by setUp.
    bool connected() const { return service->socket() && service->socket()->isConnected(); }

    // Starts the service and waits for its first connect.
    void startConnected()
    {
        // The end of start() does not mean a connection, and a start may fail, so the connection
        // is polled for separately, up to ten seconds.
        testkit::awaitTask(service->start());
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 10000);
    }

    // Also drops what was recorded of notifications and local events, so counts in the next case
    // start from zero. The backend keeps its messages; resetBackendChat is for those.
    void clearStore()
    {
        testkit::awaitTask(RepositoryHub::instance().clearAll());
        desktop->clear();
        localEvents.clear();
    }

    // Lets the database thread and the event loop finish what is under way.
    void settle()
    {
        // One round is not enough, as a finished write may trigger an event that starts another
        // write. The rounds do not wait for timers or network answers, so wait for those with a
        // QTRY macro first.
        for (int i = 0; i < 10; ++i) {
            // The row is thrown away; only the round trip to the database matters.
            rowsOf<UserData>(UserTable(), QStringLiteral("LIMIT 1"));
            QCoreApplication::processEvents();
        }
    }

    QString lastSyncDate() const
    {
        return storage->value(QString::fromLatin1(securekeys::lastSyncDate)).value_or(QStringLiteral("<none>"));
    }

    // Client events of one name since the record held `from` events.
    QJsonArray clientEvents(const QString &name, int from = 0)
    {
        // from is an index into the whole record, not into the matches: take
        // backend.events().size() before acting. With 7 events recorded, from = 7 looks only at
        // the eighth and later.
        QJsonArray found;
        const QJsonArray all = backend.events();
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).toObject().value(QLatin1String("event")).toString() == name)
                found.append(all.at(i));
        }
        // Entries come back whole and in recorded order, so tests can compare their args and their
        // at times.
        return found;
    }
};

} // namespace realtimetest
