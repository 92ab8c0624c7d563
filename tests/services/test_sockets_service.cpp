// SocketsService with the real socket.io server (backend) and an in-memory secure storage.
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "services/sockets_service.h"
#include "services/sockets_service_probe.h"
#include "support/test_backend.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

// The test backend accepts this token, so a service started with it really connects; tests that
// expect a refusal clear the storage first.
const QString token = QStringLiteral("test-token");

// Reads that take a while, as the keyring's do: commands can come in meanwhile.
class SlowStorage final : public SecureStorage
{
public:
    // The key is taken by value, so the coroutine has its own copy after the sleep, when the
    // caller's string may be gone.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // This suspends in every case, so start() returns to the test while the token is still
        // being read. The value is looked up only after the wait.
        co_await QCoro::sleepFor(20ms);
        co_return memory.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override { return memory.write(key, value); }
    QCoro::Task<> deleteKey(QString key) override { return memory.deleteKey(key); }
    QCoro::Task<> deleteAll() override { return memory.deleteAll(); }

    // Public, so that a test can set values directly without awaiting a write.
    MemorySecureStorage memory;
};

class FailingStorage final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // The co_return below is never reached but makes this function a coroutine. The exception
        // is therefore kept in the task and thrown where the caller awaits it, not at the call
        // itself.
        throw SecureStorageError("keyring locked");
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> deleteKey(QString) override { co_return; }
    QCoro::Task<> deleteAll() override { co_return; }
};

// Everything the shared logger writes while it lives.
class LogCapture
{
public:
    // The observer holds a pointer to this object, so the destructor has to remove it before the
    // records go away.
    LogCapture()
        : m_id(appLog().addObserver([this](const AppLogger::Record &r) { records << r; }))
    {
    }
    ~LogCapture() { appLog().removeObserver(m_id); }

    // The exception text is appended to the message, so a search for an error's own words finds it
    // in whichever of the two it was logged.
    QStringList messages(AppLogger::Level level) const
    {
        QStringList result;
        for (const auto &r : records) {
            if (r.level == level)
                result << r.message + r.exception;
        }
        return result;
    }
    QStringList all() const
    {
        QStringList result;
        for (const auto &r : records)
            result << r.message;
        return result;
    }
    // Counts whole messages that match exactly, of every level; a line that merely contains the
    // text is not counted.
    int count(const QString &message) const { return int(all().count(message)); }

    // Declared before m_id, so the list exists by the time the observer is registered and may
    // already be called.
    QList<AppLogger::Record> records;

private:
    int m_id;
};

// The retry delays are kept short beside the waits of 300 and 500 ms in the tests, so that a
// socket left behind by mistake has time to show itself to the backend.
socketio::SocketIoOptions fastOptions()
{
    socketio::SocketIoOptions options;
    options.reconnectionDelay = 50ms;
    options.reconnectionDelayMax = 200ms;
    return options;
}

struct Call {
    QString name;
    SocketData data;
};

} // namespace

// Each test gets a new storage and a new service, registered with the service locator, while the
// backend process is shared and only reset. The service is driven through its public calls;
// SocketsServiceProbe shows the ready flag, the command buffer and the handlers. Connections need
// the event loop, so a finished start() does not yet mean a connected socket, and tests wait for
// that with the QTRY macros.
class TestSocketsService : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    std::shared_ptr<MemorySecureStorage> m_storage;
    // Shared with the service locator, so both have to let go before the service is destroyed.
    std::shared_ptr<SocketsService> m_service;
    QList<Call> m_calls;

    // A command table of the test's own: each command records its call.
    SocketsService::Registrar recordingTable(const QStringList &names)
    {
        // The names are copied into the registrar, and each name into its command, because both
        // run long after the arguments of this function are gone.
        return [this, names](SocketsService &service) {
            for (const QString &name : names)
                service.registerCommand(name, [this, name](const SocketData &data) { m_calls << Call{name, data}; });
        };
    }

    QStringList calledNames() const
    {
        QStringList names;
        for (const Call &call : m_calls)
            names << call.name;
        return names;
    }

    // Registers the same instance the test holds, since the free functions under test find the
    // service through the locator. A new service has no registrars or subscriptions, so a test
    // that swaps the storage has to call this first and set those afterwards.
    void makeService(std::shared_ptr<SecureStorage> storage)
    {
        m_service = std::make_shared<SocketsService>(std::move(storage), fastOptions());
        serviceLocator().registerSingleton<SocketsService>(m_service);
    }

private slots:
    void initTestCase() { QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString())); }

    void init()
    {
        m_backend.reset();
        m_calls.clear();
        // Has to be in place before start(), which reads the address from the configuration; a
        // start without it fails.
        AppConfig::setValues({{QString::fromLatin1(configkeys::socketsUrl), m_backend.url(QStringLiteral("/"))}});
        m_storage = std::make_shared<MemorySecureStorage>();
        m_storage->setValue(QStringLiteral("token"), token);
        m_storage->setValue(QStringLiteral("userId"), QStringLiteral("user-1"));
        m_storage->setValue(QStringLiteral("username"), QStringLiteral("ana"));
        // The service is given its storage directly, while readTokenOrStopSockets() looks it up in
        // the locator. Both get the same object here, and some tests separate them on purpose.
        serviceLocator().registerSingleton<SecureStorage>(m_storage);
        makeService(m_storage);
    }

    void cleanup()
    {
        // Runs after a failed check as well, when the test function has returned half way with the
        // socket still open.
        if (m_service)
            m_service->stop();
        m_service.reset();
        serviceLocator().reset();
        // Let disposed sockets go before the next test reads the record.
        QTest::qWait(50);
    }

    void startConnectsWithTheStoredToken()
    {
        LogCapture log;
        QList<SocketData> started;
        // Subscribed before the start, since an event is delivered only to those who were
        // listening when it was emitted.
        m_service->on(QStringLiteral("service_started"), this, [&started](const SocketData &d) { started << d; });
        QCoro::waitFor(m_service->start());
        QVERIFY(m_service->isRunning());
        QVERIFY(SocketsServiceProbe::isReady(*m_service));
        QVERIFY(m_service->socket());
        QCOMPARE(m_service->userId(), std::optional<QString>(QStringLiteral("user-1")));
        QCOMPARE(m_service->username(), QStringLiteral("ana"));
        const QStringList info = log.messages(AppLogger::Level::info);
        // value() returns an empty string when a line is missing, so a short log fails the
        // comparison instead of reading out of range.
        QCOMPARE(info.value(0), QStringLiteral("SocketsService: starting..."));
        QCOMPARE(info.value(1), QStringLiteral("SocketsService: connecting to ") + m_backend.url(QStringLiteral("/")));

        QTRY_VERIFY(m_service->socket()->isConnected());
        const QJsonObject handshake = m_backend.handshakes().last().toObject();
        QCOMPARE(handshake.value(QLatin1String("auth")).toObject(), QJsonObject({{QStringLiteral("token"), token}}));
        const QJsonObject headers = handshake.value(QLatin1String("headers")).toObject();
        // Checked apart from the value, because a header that is absent would also read as an
        // empty string in the next line.
        QVERIFY(headers.contains(QLatin1String("fcm_token")));
        QCOMPARE(headers.value(QLatin1String("fcm_token")).toString(), QString());
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started[0], std::nullopt);
    }

    void startWithNoTokenStored()
    {
        // Removes the user id and name along with the token. The id then reads as no value, but
        // the name as an empty string.
        m_storage->clear();
        QCoro::waitFor(m_service->start());
        // Start does not judge the token; the server does.
        QVERIFY(m_service->isRunning());
        QVERIFY(m_service->socket());
        QCOMPARE(m_service->userId(), std::nullopt);
        QCOMPARE(m_service->username(), QString());
        // The spy is attached before the event loop turns again, so the server's refusal cannot
        // slip past it.
        QSignalSpy refused(m_service->socket(), &socketio::SocketIoClient::connectError);
        QTRY_COMPARE(refused.size(), 1);
        const QJsonObject handshake = m_backend.handshakes().last().toObject();
        // A missing token is sent as an explicit null; the key is not left out.
        QCOMPARE(handshake.value(QLatin1String("auth")).toObject(),
                 QJsonObject({{QStringLiteral("token"), QJsonValue::Null}}));
        QCOMPARE(handshake.value(QLatin1String("accepted")).toBool(), false);
    }

    void commandsInvokedDuringStartRunInOrderOnceTheTableIsReady()
    {
        auto slow = std::make_shared<SlowStorage>();
        slow->memory.setValue(QStringLiteral("token"), token);
        makeService(slow);
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        LogCapture log;

        m_service->invoke(QStringLiteral("c")); // before the start: dropped when it begins
        // The task is kept instead of awaited. The storage needs 20 ms, so the service is running
        // but not ready for the lines that follow.
        auto starting = m_service->start();
        QVERIFY(m_service->isRunning());
        QVERIFY(!SocketsServiceProbe::isReady(*m_service));
        m_service->invoke(QStringLiteral("a"), QJsonObject{{QStringLiteral("n"), 1}});
        m_service->invoke(QStringLiteral("b"));
        QVERIFY(m_calls.isEmpty());
        // Two, not three: the "c" invoked before the start has been dropped, and "a" and "b" are
        // waiting.
        QCOMPARE(int(SocketsServiceProbe::buffer(*m_service).size()), 2);
        // Moved in because a task has one owner. When it finishes, the table has been filled and
        // the buffer flushed.
        QCoro::waitFor(std::move(starting));

        QCOMPARE(calledNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(m_calls[0].data, SocketData(QJsonObject{{QStringLiteral("n"), 1}}));
        QCOMPARE(m_calls[1].data, std::nullopt);
        QVERIFY(SocketsServiceProbe::buffer(*m_service).empty());
        QCOMPARE(log.count(QStringLiteral("SocketsService: invoke(a) buffered.")), 1);
        QCOMPARE(log.count(QStringLiteral("SocketsService: invoke(b) buffered.")), 1);
        QCOMPARE(log.count(QStringLiteral("SocketsService: flushing 2 buffered command(s).")), 1);

        // Ready: at once, inside invoke.
        m_service->invoke(QStringLiteral("c"));
        QCOMPARE(calledNames(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    // A lasting command is neither held nor dropped: it runs at once, stopped, starting or
    // ready, and outlives every start and stop.
    void lastingCommandsRunWhateverTheState()
    {
        auto slow = std::make_shared<SlowStorage>();
        slow->memory.setValue(QStringLiteral("token"), token);
        makeService(slow);
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("a")}));
        // The command keeps its own share of the counter, since the service holds it until
        // cleanup(), after this function's locals are gone.
        auto runs = std::make_shared<int>(0);
        m_service->registerLastingCommand(QStringLiteral("keep"), [runs](SocketData) -> QCoro::Task<> {
            ++*runs;
            co_return;
        });
        m_service->invoke(QStringLiteral("keep"));
        QTRY_COMPARE(*runs, 1);
        auto starting = m_service->start();
        m_service->invoke(QStringLiteral("keep"));
        QTRY_COMPARE(*runs, 2);
        // The run during the start was direct: nothing was put aside that the flush could run a
        // second time.
        QVERIFY(SocketsServiceProbe::buffer(*m_service).empty());
        QCoro::waitFor(std::move(starting));
        m_service->invoke(QStringLiteral("keep"));
        QTRY_COMPARE(*runs, 3);
        m_service->stop();
        m_service->invoke(QStringLiteral("keep"));
        QTRY_COMPARE(*runs, 4);
        QCoro::waitFor(m_service->start());
        // Gives anything queued by the restart a chance to run. The counter stays at 4, one for
        // each invoke: stopped, starting, ready and stopped again.
        QCoreApplication::processEvents();
        QCOMPARE(*runs, 4);
        QVERIFY(m_calls.isEmpty());
    }

    void commandsInvokedWhileStoppedAreDroppedAtTheNextStart()
    {
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("a")}));
        QCoro::waitFor(m_service->start());
        m_service->stop();
        LogCapture log;
        m_service->invoke(QStringLiteral("a"));
        QVERIFY(m_calls.isEmpty());
        // Invoking while stopped looks the same as during a start: the command is buffered and
        // logged. The difference appears at the next start, which clears the buffer before it
        // begins.
        QCOMPARE(int(SocketsServiceProbe::buffer(*m_service).size()), 1);
        QCoro::waitFor(m_service->start());
        QVERIFY(m_calls.isEmpty());
        QVERIFY(SocketsServiceProbe::buffer(*m_service).empty());
        QCOMPARE(log.count(QStringLiteral("SocketsService: invoke(a) buffered.")), 1);
        // No flush is logged when the buffer is empty, so any such line would mean that the old
        // command survived.
        for (const QString &line : log.all())
            QVERIFY2(!line.startsWith(QStringLiteral("SocketsService: flushing")), qPrintable(line));
    }

    void unknownCommandsLogTheExactWarning_data()
    {
        QTest::addColumn<bool>("whileReady");
        QTest::newRow("dispatched at once") << true;
        QTest::newRow("in the flush") << false;
    }

    // An unknown name can be met in two places, directly in invoke() or in the flush at the end of
    // a start. Both have to give the same single warning and go on to run the next command.
    void unknownCommandsLogTheExactWarning()
    {
        QFETCH(bool, whileReady);
        auto slow = std::make_shared<SlowStorage>();
        // This storage is empty: a start becomes ready without a token, so none is needed here.
        makeService(slow);
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("known")}));
        LogCapture log;
        auto starting = m_service->start();
        if (!whileReady) {
            m_service->invoke(QStringLiteral("user:nope"));
            m_service->invoke(QStringLiteral("known"));
        }
        QCoro::waitFor(std::move(starting));
        if (whileReady) {
            m_service->invoke(QStringLiteral("user:nope"));
            m_service->invoke(QStringLiteral("known"));
        }
        QCOMPARE(log.messages(AppLogger::Level::warning),
                 QStringList{QStringLiteral("SocketsService: no handler for command \"user:nope\".")});
        QCOMPARE(calledNames(), QStringList{QStringLiteral("known")});
        // Looking up an unknown name must not leave an entry in the table, as indexing a map
        // would.
        QVERIFY(!SocketsServiceProbe::hasHandler(*m_service, QStringLiteral("user:nope")));
    }

    void aFailingCommandNeitherReachesTheCallerNorEndsTheFlush()
    {
        auto slow = std::make_shared<SlowStorage>();
        makeService(slow);
        m_service->setCommandRegistrar([this](SocketsService &service) {
            service.registerCommand(QStringLiteral("bad"),
                                    [](const SocketData &) { throw std::runtime_error("broken"); });
            service.registerCommand(QStringLiteral("good"), [this](const SocketData &d) {
                m_calls << Call{QStringLiteral("good"), d};
            });
        });
        LogCapture log;
        auto starting = m_service->start();
        // "bad" comes first on purpose: if its exception ended the flush, "good" would never run.
        m_service->invoke(QStringLiteral("bad"));
        m_service->invoke(QStringLiteral("good"));
        QCoro::waitFor(std::move(starting));
        QCOMPARE(calledNames(), QStringList{QStringLiteral("good")});
        m_service->invoke(QStringLiteral("bad")); // does not throw here either
        // One error from the flush and one from the direct call above.
        QCOMPARE(log.messages(AppLogger::Level::error).filter(QStringLiteral("broken")).size(), 2);
        QVERIFY(m_service->isRunning());
    }

    void asyncCommandsAreStartedNotAwaited()
    {
        bool finished = false;
        m_service->setCommandRegistrar([&finished](SocketsService &service) {
            service.registerAsyncCommand(QStringLiteral("slow"), [&finished](SocketData) -> QCoro::Task<> {
                // The sleep makes the command suspend, so invoke() returns with the flag still
                // false and the rest runs later from the event loop.
                co_await QCoro::sleepFor(30ms);
                finished = true;
            });
        });
        QCoro::waitFor(m_service->start());
        m_service->invoke(QStringLiteral("slow"));
        QVERIFY(!finished);
        QTRY_VERIFY(finished);
    }

    // The tests' players: a user made by the control API signs in, and the match it plays in is set
    // running at once; its socket hears it as the backend's timer would tell it.
    void aPlayerSignedInHearsItsMatchSetRunning()
    {
        const TestBackend::User owner = m_backend.createUser(QStringLiteral("owner-running"));
        const TestBackend::User player = m_backend.createUser(QStringLiteral("player-running"));
        const QString session = m_backend.signIn(player.username, player.password);
        QVERIFY(!session.isEmpty());
        QCOMPARE(m_backend.rest("GET", QStringLiteral("/user/info"), {}, session).value("_id").toString(), player.id);
        // Replaces the fixed test token by the session of the signed-in player, because the
        // backend sends match events to the user behind the token.
        m_storage->setValue(QStringLiteral("token"), session);
        m_storage->setValue(QStringLiteral("userId"), player.id);
        // The socket as the realtime table's listener hears it, passed on to the local stream.
        m_service->setListenerRegistrar([](SocketsService &service) {
            // The registrar runs during start(), once the socket exists. It has to attach to that
            // socket, as each start makes a new one.
            service.socket()->on(QStringLiteral("match:match_ready"),
                                 [&service](const QJsonArray &args, const socketio::SocketIoClient::Reply &) {
                                     // The event's arguments come as an array; the first becomes
                                     // the data, and an empty array becomes no data instead of an
                                     // empty object.
                                     const SocketData data
                                         = args.isEmpty() ? SocketData() : SocketData(args.first().toObject());
                                     service.emitLocal(QStringLiteral("match:match_ready"), data);
                                 });
        });
        QList<SocketData> ready;
        m_service->on(QStringLiteral("match:match_ready"), this, [&ready](const SocketData &d) { ready << d; });
        QCoro::waitFor(m_service->start());
        // The match must not be set running before this: the event is sent to connected sockets,
        // and a player who joins later would miss it.
        QTRY_VERIFY(m_service->socket()->isConnected());

        const QJsonObject match = m_backend.createMatch({{QStringLiteral("user"), owner.id},
                                                         {QStringLiteral("title"), QStringLiteral("Cup night")},
                                                         {QStringLiteral("joined"), QJsonArray{player.id}}});
        const QString matchId = match.value(QLatin1String("_id")).toString();
        QCOMPARE(match.value(QLatin1String("status")).toInt(), 0);
        // The status goes from 0 when created to 1 when running and, further down, to 2 when
        // finished.
        QCOMPARE(m_backend.setMatchStatus(matchId, QStringLiteral("running")).value(QLatin1String("status")).toInt(),
                 1);
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.first(),
                 SocketData(QJsonObject{{QStringLiteral("title"), QStringLiteral("Cup night")},
                                        {QStringLiteral("match"), matchId}}));
        QCOMPARE(m_backend.setMatchStatus(matchId, QStringLiteral("finished")).value(QLatin1String("status")).toInt(),
                 2);
        // A while for a second ready event that should never come.
        QTest::qWait(100);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(m_backend.befriend(owner.id, player.id).value(QLatin1String("user2")).toString(), player.id);
    }

    void onDeliversOnlyItsEventsDataAndLater()
    {
        QList<SocketData> first;
        QList<SocketData> second;
        QList<SocketData> other;
        QList<SocketData> late;
        QList<SocketData> cancelled;
        m_service->on(QStringLiteral("message"), this, [&first](const SocketData &d) { first << d; });
        m_service->on(QStringLiteral("message"), this, [&second](const SocketData &d) { second << d; });
        m_service->on(QStringLiteral("other"), this, [&other](const SocketData &d) { other << d; });
        // Cancelled after the events are emitted but before they are delivered, which is the case
        // where a queued delivery could still get through.
        const int gone
            = m_service->on(QStringLiteral("message"), this, [&cancelled](const SocketData &d) { cancelled << d; });
        // A context of its own that is destroyed while events are on their way, so its
        // subscription must end without an off().
        auto context = std::make_unique<QObject>();
        QList<SocketData> orphaned;
        m_service->on(QStringLiteral("message"), context.get(), [&orphaned](const SocketData &d) { orphaned << d; });

        const QJsonObject payload{{QStringLiteral("id"), QStringLiteral("m1")}};
        m_service->emitLocal(QStringLiteral("message"), payload);
        m_service->emitLocal(QStringLiteral("other"));
        m_service->emitLocal(QStringLiteral("message"));
        QVERIFY(first.isEmpty()); // never inside emitLocal
        // Subscribed between emitting and delivery: the events above were emitted too early for it
        // and must not reach it.
        m_service->on(QStringLiteral("message"), this, [&late](const SocketData &d) { late << d; });
        m_service->off(gone);
        context.reset();

        QTRY_COMPARE(first.size(), 2);
        // Of the three events emitted, two are "message": the first with its payload, the second
        // with no data, in that order.
        QCOMPARE(first, (QList<SocketData>{payload, std::nullopt}));
        QCOMPARE(second, first);
        QTRY_COMPARE(other.size(), 1);
        QCOMPARE(other[0], std::nullopt);
        // A while for replies that should never come.
        QTest::qWait(20);
        QVERIFY(late.isEmpty());
        QVERIFY(cancelled.isEmpty());
        QVERIFY(orphaned.isEmpty());

        m_service->emitLocal(QStringLiteral("message"), payload);
        // Shows that the late subscription works, so the empty list above was due to timing and
        // not to a dead subscription.
        QTRY_COMPARE(late.size(), 1);
    }

    void aServiceOutlivedByItsSubscriptionContextsIsDestroyedCleanly()
    {
        // The service itself and its children are destroyed after its members.
        auto service = std::make_unique<SocketsService>(std::make_shared<MemorySecureStorage>());
        // Owned by the service, so it is deleted by the QObject base class, when the members that
        // hold the subscriptions no longer exist.
        auto *child = new QObject(service.get());
        service->on(QStringLiteral("message"), service.get(), [](const SocketData &) {});
        service->on(QStringLiteral("message"), child, [](const SocketData &) {});
        // A cancelled subscription on a context that still lives takes a different way out, so it
        // is included. The test has no checks of its own: it passes if the destruction does not
        // crash.
        const int cancelled = service->on(QStringLiteral("message"), child, [](const SocketData &) {});
        service->off(cancelled);
        service.reset();
    }

    void serverEventsAndCommandsTravelThroughTheRegistrationPoints()
    {
        // The kind of listener and command the realtime table plugs in.
        m_service->setListenerRegistrar([](SocketsService &service) {
            service.socket()->on(QStringLiteral("user:removed_partner"),
                                 [&service](const QJsonArray &, const socketio::SocketIoClient::Reply &) {
                                     service.emitLocal(QStringLiteral("user:removed_partner"));
                                 });
        });
        m_service->setCommandRegistrar([](SocketsService &service) {
            // The pointer is good for this start only. That is enough, because the command table
            // is filled again at each start with the socket of that start.
            auto *socket = service.socket();
            service.registerCommand(QStringLiteral("user:request_connection"), [socket](const SocketData &data) {
                // Both a command without data and data without a "user" key give undefined, and
                // then the event is sent with no arguments instead of a null.
                const QJsonValue user = data ? data->value(QLatin1String("user")) : QJsonValue(QJsonValue::Undefined);
                socket->emitEvent(QStringLiteral("user:request_connection"),
                                  user.isUndefined() ? QJsonArray{} : QJsonArray{user});
            });
        });
        QList<SocketData> removed;
        m_service->on(QStringLiteral("user:removed_partner"), this, [&removed](const SocketData &d) { removed << d; });

        auto starting = m_service->start();
        m_service->invoke(QStringLiteral("user:request_connection"),
                          QJsonObject{{QStringLiteral("user"), QStringLiteral("u2")}});
        // Nothing here waits for the connection, so events sent before it stands have to be held
        // by the client until the server can take them.
        QCoro::waitFor(std::move(starting));
        m_service->invoke(QStringLiteral("user:request_connection"));
        QTRY_COMPARE(m_backend.events(QStringLiteral("user:request_connection")).size(), 2);
        const QJsonArray events = m_backend.events(QStringLiteral("user:request_connection"));
        QCOMPARE(events[0].toObject().value(QLatin1String("args")).toArray(), QJsonArray{QStringLiteral("u2")});
        QCOMPARE(events[1].toObject().value(QLatin1String("args")).toArray(), QJsonArray{});

        m_backend.emitEvent(QStringLiteral("user:removed_partner"), {QJsonObject{{QStringLiteral("dropped"), true}}});
        QTRY_COMPARE(removed.size(), 1);
        // The server sent an object, but the listener passes on the bare event, so subscribers see
        // no data.
        QCOMPARE(removed[0], std::nullopt);
    }

    void stopRunsTheDisconnectListenerFirst()
    {
        LogCapture log;
        int listenerRuns = 0;
        bool socketStillThere = false;
        m_service->setListenerRegistrar([&](SocketsService &service) {
            // Called directly from within stop(), as the count is checked right after it with no
            // event loop in between.
            QObject::connect(service.socket(), &socketio::SocketIoClient::disconnected, &service, [&] {
                ++listenerRuns;
                // Listeners may still use the socket while they run, so stop() must not clear it
                // until they are done.
                socketStillThere = service.socket() != nullptr;
                // A marker in the shared log, so that its place can be compared with the service's
                // own "stopped" line.
                appLog().info(QStringLiteral("Test: disconnect listener ran"));
                service.emitLocal(QStringLiteral("disconnected_socket"));
            });
        });
        QList<SocketData> disconnectedEvents;
        m_service->on(QStringLiteral("disconnected_socket"), this,
                      [&](const SocketData &d) { disconnectedEvents << d; });
        QCoro::waitFor(m_service->start());
        QTRY_VERIFY(m_service->socket()->isConnected());

        m_service->stop();
        QCOMPARE(listenerRuns, 1);
        QVERIFY(socketStillThere);
        const QStringList lines = log.all();
        const auto listenerAt = lines.indexOf(QStringLiteral("Test: disconnect listener ran"));
        const auto stoppedAt = lines.indexOf(QStringLiteral("SocketsService: stopped."));
        QVERIFY(listenerAt >= 0 && stoppedAt > listenerAt);
        QCOMPARE(m_service->socket(), nullptr);
        QVERIFY(!m_service->isRunning());
        QVERIFY(!SocketsServiceProbe::isReady(*m_service));
        // An event emitted in the middle of stop() is still delivered afterwards, although the
        // service is no longer running.
        QTRY_COMPARE(disconnectedEvents.size(), 1);
        // The reason shows that the client announced its leaving instead of just dropping the
        // connection.
        QTRY_COMPARE(m_backend.connections().last().toObject().value(QLatin1String("disconnectReason")).toString(),
                     QStringLiteral("client namespace disconnect"));
        // Longer than the largest retry delay of 200 ms, so a socket that still tried to reconnect
        // would be seen.
        QTest::qWait(300); // the disposed socket never comes back
        QCOMPARE(m_backend.handshakes().size(), 1);
        QCOMPARE(listenerRuns, 1);
    }

    // stop() has to work in any state: cleanup() calls it after every test, also when no start
    // took place.
    void stopWithoutASocketStillClearsAndLogs()
    {
        LogCapture log;
        m_service->stop();
        QVERIFY(!m_service->isRunning());
        QVERIFY(!SocketsServiceProbe::isReady(*m_service));
        QCOMPARE(log.all(), QStringList{QStringLiteral("SocketsService: stopped.")});
    }

    void aSecondStartWhileRunningKeepsTheSocket()
    {
        QCoro::waitFor(m_service->start());
        // Kept as a plain pointer to compare identity: a second start that rebuilt the socket
        // would give another address.
        auto *socket = m_service->socket();
        LogCapture log;
        QCoro::waitFor(m_service->start());
        QCOMPARE(log.messages(AppLogger::Level::warning),
                 QStringList{QStringLiteral("SocketsService: already running, skipping.")});
        QCOMPARE(m_service->socket(), socket);
        QTRY_COMPARE(m_backend.liveConnections(), 1);
        QCOMPARE(m_backend.handshakes().size(), 1);
    }

    void eachStartReplacesTheCommandTable()
    {
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("a")}));
        QCoro::waitFor(m_service->start());
        // A QPointer turns null by itself when the socket is deleted, which lets the test see the
        // release without owning the socket.
        QPointer<socketio::SocketIoClient> first = m_service->socket();
        m_service->stop();
        m_service->setCommandRegistrar(recordingTable({QStringLiteral("b")}));
        QCoro::waitFor(m_service->start());
        // The table is emptied before it is filled again; otherwise "a" would survive with a
        // handler bound to the old socket.
        QVERIFY(!SocketsServiceProbe::hasHandler(*m_service, QStringLiteral("a")));
        QVERIFY(SocketsServiceProbe::hasHandler(*m_service, QStringLiteral("b")));
        QVERIFY(m_service->socket() != first.data());
        QTRY_VERIFY(first.isNull()); // the old socket is released
    }

    void aFailedStartLeavesNoLiveSocket_data()
    {
        QTest::addColumn<QString>("failure");
        // clang-format off
        QTest::newRow("listener registration fails") << "listeners";
        QTest::newRow("command registration fails") << "commands";
        QTest::newRow("no SOCKETS_URL") << "config";
        QTest::newRow("unusable SOCKETS_URL") << "url";
        // clang-format on
    }

    // The rows fail at different points: the registrars throw when the socket already exists,
    // while a missing or unusable address stops the start before a connection is possible. The
    // outcome has to be the same for all of them.
    void aFailedStartLeavesNoLiveSocket()
    {
        QFETCH(QString, failure);
        if (failure == QLatin1String("listeners"))
            m_service->setListenerRegistrar(
                [](SocketsService &) { throw std::runtime_error("listener table broken"); });
        else if (failure == QLatin1String("commands"))
            m_service->setCommandRegistrar([](SocketsService &) { throw std::runtime_error("command table broken"); });
        else if (failure == QLatin1String("config"))
            AppConfig::setValues({});
        else
            AppConfig::setValues({{QString::fromLatin1(configkeys::socketsUrl), QStringLiteral("ftp://127.0.0.1/")}});
        LogCapture log;
        // The failure is not thrown to the caller; it shows only in the log and in the state of
        // the service.
        QCoro::waitFor(m_service->start());

        const QStringList errors = log.messages(AppLogger::Level::error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("SocketsService: failed to start: ")), qPrintable(errors[0]));
        QVERIFY(!m_service->isRunning());
        QVERIFY(!SocketsServiceProbe::isReady(*m_service));
        QCOMPARE(m_service->socket(), nullptr);
        // With a valid token a leaked socket would have connected by now, and kept reconnecting.
        QTest::qWait(500);
        QCOMPARE(m_backend.handshakes().size(), 0);
        QCOMPARE(m_backend.liveConnections(), 0);

        // Commands wait for the next start, which drops them; that start runs in full.
        m_service->invoke(QStringLiteral("late"));
        QCOMPARE(int(SocketsServiceProbe::buffer(*m_service).size()), 1);
        // Empty functions remove the throwing registrars, so that the second start can succeed.
        m_service->setListenerRegistrar({});
        m_service->setCommandRegistrar({});
        AppConfig::setValues({{QString::fromLatin1(configkeys::socketsUrl), m_backend.url(QStringLiteral("/"))}});
        QCoro::waitFor(m_service->start());
        // A running flag left over from the failed start would make this one skip, and the service
        // would never become ready.
        QVERIFY(SocketsServiceProbe::isReady(*m_service));
        QVERIFY(SocketsServiceProbe::buffer(*m_service).empty());
        QTRY_COMPARE(m_backend.liveConnections(), 1);
    }

    void aStopDuringStartOpensNoSocket()
    {
        auto slow = std::make_shared<SlowStorage>();
        slow->memory.setValue(QStringLiteral("token"), token);
        makeService(slow);
        // The start runs up to the storage read and waits there for 20 ms, so the stop below falls
        // in the middle of it.
        auto starting = m_service->start();
        m_service->stop(); // signed out while the token was being read
        QCoro::waitFor(std::move(starting));
        QCOMPARE(m_service->socket(), nullptr);
        QVERIFY(!m_service->isRunning());
        // A while for a connection that should never open.
        QTest::qWait(300);
        QCOMPARE(m_backend.handshakes().size(), 0);

        // Stopped and started again meanwhile: one connection, the newer start's.
        auto abandoned = m_service->start();
        m_service->stop();
        // When the abandoned start wakes, the service is running again because of this one.
        // Looking at the running flag alone would therefore let both go on; each has to know
        // whether it is still the latest start.
        auto current = m_service->start();
        QCoro::waitFor(std::move(abandoned));
        QCoro::waitFor(std::move(current));
        QVERIFY(SocketsServiceProbe::isReady(*m_service));
        QTRY_COMPARE(m_backend.liveConnections(), 1);
        // A while for a second connection that should never open.
        QTest::qWait(300);
        QCOMPARE(m_backend.handshakes().size(), 1);
    }

    void getterServesTheRegisteredSingleton()
    {
        QCOMPARE(&socketsService(), m_service.get());
        serviceLocator().unregister<SocketsService>();
        // The test still holds the service through m_service, so the exception comes from the
        // missing registration and not from a destroyed object.
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, socketsService());
    }

    void readTokenOrStopSockets_data()
    {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<bool>("yieldsToken");
        // clang-format off
        QTest::newRow("token stored") << "token" << true;
        QTest::newRow("no token") << "empty" << false;
        QTest::newRow("read fails") << "failing" << false;
        QTest::newRow("no storage registered") << "none" << false;
        // clang-format on
    }

    void readTokenOrStopSockets()
    {
        QFETCH(QString, storage);
        QFETCH(bool, yieldsToken);
        // Removes what init() registered, so that the "none" row really has no storage and the
        // others choose their own.
        serviceLocator().unregister<SecureStorage>();
        if (storage == QLatin1String("empty"))
            m_storage->clear();
        if (storage == QLatin1String("failing"))
            serviceLocator().registerSingleton<SecureStorage>(std::make_shared<FailingStorage>());
        else if (storage != QLatin1String("none"))
            serviceLocator().registerSingleton<SecureStorage>(m_storage);
        // Starts from the storage given to the constructor, so it is running in each row, whatever
        // the locator offers. That makes the later stop visible.
        QCoro::waitFor(m_service->start());
        LogCapture log;
        // The leading colons are needed: inside this class the bare name means the test function
        // itself.
        const auto result = QCoro::waitFor(::readTokenOrStopSockets());
        if (yieldsToken) {
            QCOMPARE(result, std::optional<QString>(token));
            QVERIFY(m_service->isRunning());
            QVERIFY(!log.all().contains(QStringLiteral("SocketsService: stopped.")));
        } else {
            // A failed read and a missing storage end like a missing token: no value and a stopped
            // service, with no exception for the caller.
            QCOMPARE(result, std::nullopt);
            QVERIFY(!m_service->isRunning());
            QCOMPARE(m_service->socket(), nullptr);
            QCOMPARE(log.count(QStringLiteral("SocketsService: stopped.")), 1);
        }
    }

    // The stop does not depend on the service running, so its log line appears here too.
    void readTokenOrStopSocketsStopsANeverStartedService()
    {
        m_storage->clear();
        LogCapture log;
        QCOMPARE(QCoro::waitFor(::readTokenOrStopSockets()), std::nullopt);
        QCOMPARE(log.all(), QStringList{QStringLiteral("SocketsService: stopped.")});
    }

    void startServicesWithoutATokenSaysSo()
    {
        m_storage->clear();
        // Also an expectation: Qt Test fails the function if the announced message never arrives.
        // The text has to match exactly.
        QTest::ignoreMessage(QtDebugMsg, "No se puede iniciar servicio: token no encontrado");
        QCoro::waitFor(startServicesWithStoredToken());
        QVERIFY(!m_service->isRunning());
    }

    void startServicesReportsAFailedStep()
    {
        // No notification service is registered: the wait for its set-up fails.
        QTest::ignoreMessage(QtDebugMsg, "Iniciando servicio con token disponible");
        // The pattern accepts any reason, but there must be one after the colon.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error al inicializar servicio: .+")));
        // init() stored a token, so this gets past the token check and fails at the next step. The
        // error stays inside the function, and the sockets are not started.
        QCoro::waitFor(startServicesWithStoredToken());
        QVERIFY(!m_service->isRunning());
    }
};

// Creates a QCoreApplication, which supplies the event loop that sockets and timers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestSocketsService)
#include "test_sockets_service.moc"
