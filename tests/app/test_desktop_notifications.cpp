// Desktop notifications against a notification server of our own on a private session
// bus (the test runs under dbus-run-session): what each kind shows, where its tap leads,
// the grouping of chat messages, and which taps are not ours to take.

#include "app/desktop_notifications_service.h"
#include "database/store_test_util.h"
#include "i18n/text_catalog.h"
#include "repositories/repository_hub.h"
#include "services/service_test_kit.h"
#include "support/await_task.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One Notify call as the server received it, plus the id it answered with. Notify fills it by
// position, so the order of the fields here must match the braces there. The defaults are what
// lastCall() hands out when nothing has been shown.
struct NotifyCall {
    quint32 replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    quint32 id = 0;
    qint32 expireTimeout = 0;
};

// The names that registration, the signals and the bus queries in the tests share; a signal sent
// under another path or interface would not look like the server's.
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// The desktop's side: registers org.freedesktop.Notifications on a connection of its own.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // QDBusConnection is a handle, so m_bus refers to the same connection as the caller's copy and
    // does not open a second one.
    explicit FakeNotificationServer(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    // The object is exported before the service name is taken, so whoever sees the name on the bus
    // can already call it. If the export fails, the name is not requested at all.
    bool start()
    {
        return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(interface);
    }

    // The second argument differs by signal: the action key for ActionInvoked, a numeric reason
    // for NotificationClosed. It travels as the type held in the QVariant, so the caller picks the
    // D-Bus type.
    void emitSignal(const QString &name, quint32 id, const QVariant &second) { sendFrom(m_bus, name, id, second); }

    // Static and given its connection, so that a test can send the very same signal from a client
    // that does not own the service name.
    static void sendFrom(QDBusConnection bus, const QString &name, quint32 id, const QVariant &second)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message << id << second;
        bus.send(message);
    }

    // Every call in order of arrival, including those that replace a notification already on
    // screen.
    QList<NotifyCall> calls;
    // The ids CloseNotification was asked to close, in order, whether or not they were open.
    QList<quint32> closed;
    // The answer of GetCapabilities. A test that changes it has to initialize the service again
    // before the change counts.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    // The ids on screen now: Notify adds to it, CloseNotification takes away.
    QSet<quint32> open;

public slots:
    // The types and order of the parameters make up the D-Bus signature under which this slot is
    // exported, so they must stay as the notification protocol has them. The unnamed first one is
    // the application name, which no test looks at.
    uint Notify(const QString &, uint replacesId, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        NotifyCall call{replacesId, appIcon, summary, body, actions, hints, 0, expireTimeout};
        // An id is reused only while its notification is still open. The first call, with
        // replacesId 0, gets 101; a later call replacing 101 gets 101 again, but once 101 has been
        // closed it gets a new number.
        call.id = open.contains(replacesId) ? replacesId : ++m_next;
        open.insert(call.id);
        calls << call;
        return call.id;
    }
    // Serves both as the D-Bus method and as a plain call from a test. The request is noted in any
    // case, but the signal goes out only if the id was open, so closing twice announces it once.
    void CloseNotification(uint id)
    {
        closed << id;
        if (open.remove(id))
            emitSignal(QStringLiteral("NotificationClosed"), id, QVariant::fromValue(quint32(3)));
    }
    QStringList GetCapabilities() { return capabilities; }

private:
    QDBusConnection m_bus;
    quint32 m_next = 100;
};

// Each test drives the service through run(), reads what reached the fake server from its list of
// calls, and taps by sending the server's signal back over the bus. The route the service then
// hands to the navigator lands in m_routes. The test object lives through all tests, so whatever
// init() does not reset carries over from one to the next.
class TestDesktopNotifications : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<storetest::TempStore> m_store;
    std::unique_ptr<RepositoryHub> m_hub;
    // Stands in for the secure storage and is shared by the hub and the service. The signed-in
    // user is its userId value.
    std::shared_ptr<kit::MemorySecureStore> m_storage;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::shared_ptr<DesktopNotificationsService> m_service;
    std::shared_ptr<const TextCatalog> m_english;
    // Made once for the whole run and not emptied between tests, so pictures of earlier tests may
    // still lie in it.
    QTemporaryDir m_dir;
    // The hub's time and the date of all test records. It is separate from m_clock, which only the
    // service reads.
    QDateTime m_now;
    // The service's time. It stands still during a test, so two notices always fall into the same
    // second.
    QDateTime m_clock;
    // Where taps led, in order: the navigator records the route here instead of opening a page.
    QList<NotificationRoute> m_routes;
    // The addresses asked for, before any file is written; its length also numbers the files.
    QList<QUrl> m_fetched;
    QColor m_avatarColour = Qt::red;

    QString pictureFolder() const { return m_dir.filePath(QStringLiteral("cache/notifications")); }

    // Every fetched picture is a 200 x 100 image of the current avatar colour.
    QCoro::Task<QString> fetchPicture(QUrl url)
    {
        // Added first, so that numbering starts at source-1.png. As init() empties the list but
        // not the folder, each test overwrites the source files of the one before.
        m_fetched << url;
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(m_avatarColour);
        const QString file = m_dir.filePath(QStringLiteral("source-%1.png").arg(m_fetched.size()));
        image.save(file);
        co_return file;
    }

    // Creates the user or updates the one with the same id. Only a null thumb leaves the picture
    // from the store helper in place; an empty but non-null string would be stored as it is.
    void storeUser(const QString &id, const QString &thumb = {})
    {
        UserCompanion user = storetest::userCompanion(id);
        user.lastUpdated = m_now;
        if (!thumb.isNull())
            user.thumb = thumb;
        testkit::awaitTask(m_hub->userRepository().createOrUpdateUser(user));
    }

    // Blocks until the task is done and returns its result, so that a test reads as a plain
    // sequence of steps. It takes the task over by move.
    template<class T>
    T run(QCoro::Task<T> task)
    {
        return testkit::awaitTask(std::move(task));
    }

    // Empty content becomes a text made from the id: message "2" says "hello 2". A message that is
    // really empty cannot be made with this helper.
    ChatMessage message(const QString &id, const QString &conversation, const QString &creator,
                        ChatMessageType type = ChatMessageType::user, const QString &content = {})
    {
        ChatMessage m;
        m.id = id;
        m.conversation = conversation;
        m.creator = creator;
        m.type = type;
        m.content = content.isEmpty() ? QStringLiteral("hello ") + id : content;
        m.date = m_now;
        return m;
    }

    // The id comes from the sender alone, so two requests by u2 are both "req-u2" and count as the
    // same request, whoever receives them.
    ConnectionRequest request(const QString &sender, const QString &receiver)
    {
        ConnectionRequest r;
        r.sender = sender;
        r.receiver = receiver;
        r.createdAt = m_now;
        r.updatedAt = m_now;
        r.id = QStringLiteral("req-") + sender;
        return r;
    }

    // Taps a shown notification as the server does and waits until it is handled.
    void tap(quint32 serverId)
    {
        // The spy has to listen before the signal is sent, or a quick answer could be missed.
        QSignalSpy handled(m_service.get(), &DesktopNotificationsService::tapHandled);
        m_server->emitSignal(QStringLiteral("ActionInvoked"), serverId, QStringLiteral("default"));
        // A failure here leaves only this helper; the test is marked as failed but its next lines
        // still run.
        QVERIFY(handled.wait(5000));
    }

    // Falls back to an empty call, so that a test in which nothing was shown fails at a comparison
    // instead of reading the last element of an empty list.
    NotifyCall lastCall() const { return m_server->calls.isEmpty() ? NotifyCall{} : m_server->calls.last(); }

    // The hint holds a file URL, which is turned into a path and read from disk at this moment.
    // Without the hint the path is empty and the image null.
    static QImage pictureOf(const NotifyCall &call)
    {
        return QImage(QUrl(call.hints.value(QStringLiteral("image-path")).toString()).toLocalFile());
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps all the tests from running, so a missing bus gives this
        // one message instead of a timeout in each.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        m_english = TextCatalog::fromResource(AppLocale::en);
    }

    // Runs before every test and every data row. The order follows the dependencies: the hub needs
    // the store and the storage, and the service needs a server that is already on the bus.
    void init()
    {
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        // Fixed, as the ids of notices are made from these seconds and one test compares them
        // literally.
        m_clock = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        m_routes.clear();
        m_fetched.clear();
        m_avatarColour = Qt::red;
        m_store = std::make_unique<storetest::TempStore>();
        m_storage = std::make_shared<kit::MemorySecureStore>();
        m_storage->values = {{QStringLiteral("userId"), QStringLiteral("me")}};
        // The lambda reads m_now at each call, so the hub would follow a change of it within a
        // test.
        m_hub = RepositoryHub::create(m_store->db(), RepositoryEnvironment{m_storage, [this] { return m_now; }});

        // A named connection has a bus name of its own, apart from the shared sessionBus(), so the
        // server looks like another process to its clients.
        m_server = std::make_unique<FakeNotificationServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server")));
        QVERIFY(m_server->start());

        DesktopNotificationsService::Options options;
        options.pictureFolder = pictureFolder();
        options.clock = [this] { return m_clock; };
        // Looks the hub up at each use and dereferences it without a check, so m_hub has to
        // outlive every task of the service.
        options.hub = [this]() -> RepositoryHub & { return *m_hub; };
        options.storage = m_storage;
        options.pictures = [this](QUrl url) { return fetchPicture(std::move(url)); };
        options.refreshLanguage = [] {};
        options.texts = [this]() -> const TextCatalog & { return *m_english; };
        m_service = std::make_shared<DesktopNotificationsService>(std::make_shared<FreedesktopNotifications>(),
                                                                  std::move(options));
        // Set before initialize(), so there is no moment at which a tap could come in with nowhere
        // to go.
        m_service->setNavigator([this](const NotificationRoute &route) { m_routes << route; });
        run(m_service->initialize());

        // The records the notifications draw on: "me" is signed in, u2 and u3 are the other side
        // of chats, invitations and alliances, and m1 is the match that the notices lead to.
        storeUser(QStringLiteral("me"));
        storeUser(QStringLiteral("u2"));
        storeUser(QStringLiteral("u3"));
        MatchCompanion match = storetest::matchCompanion(QStringLiteral("m1"));
        match.lastUpdated = m_now;
        run(m_hub->matchRepository().createOrUpdateMatch(match));
        GameCompanion game;
        game.id = QStringLiteral("g1");
        game.name = QStringLiteral("Game");
        game.slug = QStringLiteral("game");
        game.apiId = qint64(7);
        game.platforms = QList<PlatformId>{PlatformId::pc};
        // The match ready test expects this address back with crop/600/400 put in after media/.
        game.background = std::optional<QString>(QStringLiteral("https://media.rawg.io/media/games/ab/cover.jpg"));
        game.screenshots = QStringList();
        game.description = QString();
        run(m_hub->gameRepository().createOrUpdateGame(game));
    }

    // Takes things down in the reverse order of init(): the service goes before the hub it refers
    // to, and the hub before the store it works on.
    void cleanup()
    {
        m_service.reset();
        m_server.reset();
        // Releases the name, because connectToBus() with a name in use returns the existing
        // connection instead of a new one for the next test.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
        m_hub.reset();
        m_store.reset();
    }

    void matchReadyShowsTheCoverAndOpensTheMatch()
    {
        run(m_service->displayMatchReady(MatchReadyPayload{QStringLiteral("Friday night"), QStringLiteral("m1")}));
        const NotifyCall call = lastCall();
        QCOMPARE(call.summary, QStringLiteral("Match ready"));
        QCOMPARE(call.body, QStringLiteral("Friday night has started"));
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
        // Exactly one download, of the reduced version: .../media/games/ab/cover.jpg is asked for
        // as .../media/crop/600/400/games/ab/cover.jpg.
        QCOMPARE(m_fetched,
                 QList<QUrl>{QUrl(QStringLiteral("https://media.rawg.io/media/crop/600/400/games/ab/cover.jpg"))});
        const QImage cover = pictureOf(call);
        QCOMPARE(cover.size(), QSize(200, 100)); // covers are not cropped
        tap(call.id);
        QCOMPARE(m_routes.size(), 1);
        // The location alone is not enough: push tells whether the page goes on top of the current
        // one or takes its place, and it differs between the kinds of notification.
        QCOMPARE(m_routes[0].location, QStringLiteral("/match/m1"));
        QVERIFY(m_routes[0].push);
    }

    void invitationTitleNamesThePlatform_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("picture");
        // clang-format off
        QTest::newRow("with an image") << QStringLiteral("https://media.rawg.io/media/games/cd/inv.jpg") << true;
        // The empty string stands for an invitation without an image and is turned into nullopt in
        // the test.
        QTest::newRow("without") << QString() << false;
        // clang-format on
    }

    void invitationTitleNamesThePlatform()
    {
        QFETCH(QString, image);
        QFETCH(bool, picture);
        MatchInvitation invitation{QStringLiteral("Friday night"), QStringLiteral("u"), QStringLiteral("m1"),
                                   QStringLiteral("u2"),
                                   image.isEmpty() ? std::nullopt : std::optional<QString>(image)};
        run(m_service->displayInvitation(invitation));
        const NotifyCall call = lastCall();
        QCOMPARE(call.summary, QStringLiteral("You are invited to Friday night | Xbox Series"));
        QCOMPARE(call.body, QStringLiteral("@user_u2"));
        // Without an image the hint has to be absent altogether, not present and empty.
        QCOMPARE(call.hints.contains(QStringLiteral("image-path")), picture);
        if (picture)
            QCOMPARE(pictureOf(call).size(), QSize(128, 128)); // fitted into the logo's square
        tap(call.id);
        // value(0) gives an empty route if the tap led nowhere, so the comparison fails without an
        // index out of range.
        QCOMPARE(m_routes.value(0).location, QStringLiteral("/match/m1"));
    }

    void connectionNoticesShowTheUserInACircle()
    {
        run(m_service->requestConnection(request(QStringLiteral("u2"), QStringLiteral("me"))));
        NotifyCall call = lastCall();
        QCOMPARE(call.summary, QStringLiteral("New Ally!"));
        QCOMPARE(call.body, QStringLiteral("Name u2 wants to join your team!"));
        const QImage circle = pictureOf(call);
        QCOMPARE(circle.size(), QSize(128, 128));
        // The centre of the 128 x 128 picture is at 64, 64, so this corner pixel is about 89
        // pixels away from it, well beyond the radius of 64.
        QCOMPARE(qAlpha(circle.pixel(1, 1)), 0); // outside the circle
        QCOMPARE(QColor(circle.pixel(64, 64)), QColor(Qt::red));
        tap(call.id);
        QCOMPARE(m_routes.value(0).location, QStringLiteral("/notifications"));
        QVERIFY(m_routes.value(0).push);

        AcceptedConnection accepted;
        accepted.request = request(QStringLiteral("me"), QStringLiteral("u3"));
        accepted.friendship.id = QStringLiteral("f1");
        // The call also returns what it showed. Its payload is the accepted connection as JSON,
        // which is compared with the input further down.
        const LocalNotificationDetails details = run(m_service->showRequestAcceptedNotification(accepted));
        call = lastCall();
        QCOMPARE(call.summary, QStringLiteral("Alliance Formed!"));
        QCOMPARE(call.body, QStringLiteral("Name u3 has joined your team! You can now play together."));
        QCOMPARE(details.title, call.summary);
        QCOMPARE(details.payload, accepted.toJsonString());
        QVERIFY(!pictureOf(call).isNull());
        tap(call.id);
        QCOMPARE(m_routes.value(1).location, QStringLiteral("/chat"));
        // Unlike the request, which is pushed, the chat takes the place of the current page and
        // carries the user whose conversation is to be opened.
        QVERIFY(!m_routes.value(1).push);
        QCOMPARE(m_routes.value(1).chatUser.value_or(ChatUser{}).id, QStringLiteral("u3"));
        QCOMPARE(m_routes.value(1).chatUser.value_or(ChatUser{}).username, QStringLiteral("user_u3"));
    }

    // Every kind leaves the screen when the server's own time is up: a critical notice never
    // expires, and chats and match events would pile up over the window.
    void everyKindIsNormalAndExpiresAsTheServerSays_data()
    {
        QTest::addColumn<QString>("kind");
        // The texts serve as row names and also choose the branch in the test. One that matches no
        // branch there ends up in the last, the chats summary, so a new kind needs a branch as
        // well.
        for (const char *kind : {"match ready", "invitation with a picture", "invitation without", "connection request",
                                 "accepted connection", "chat message", "chats summary"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void everyKindIsNormalAndExpiresAsTheServerSays()
    {
        QFETCH(QString, kind);
        const auto invitation = [](std::optional<QString> image) {
            return MatchInvitation{QStringLiteral("Friday night"), QStringLiteral("u"), QStringLiteral("m1"),
                                   QStringLiteral("u2"), std::move(image)};
        };
        if (kind == u"match ready") {
            run(m_service->displayMatchReady(MatchReadyPayload{QStringLiteral("A"), QStringLiteral("m1")}));
        } else if (kind == u"invitation with a picture") {
            run(m_service->displayInvitation(invitation(QStringLiteral("https://media.rawg.io/media/games/cd/i.jpg"))));
        } else if (kind == u"invitation without") {
            run(m_service->displayInvitation(invitation(std::nullopt)));
        } else if (kind == u"connection request") {
            run(m_service->requestConnection(request(QStringLiteral("u2"), QStringLiteral("me"))));
        } else if (kind == u"accepted connection") {
            AcceptedConnection accepted;
            accepted.request = request(QStringLiteral("me"), QStringLiteral("u3"));
            accepted.friendship.id = QStringLiteral("f1");
            run(m_service->showRequestAcceptedNotification(accepted));
        } else if (kind == u"chat message") {
            run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("u2"))));
        } else {
            // A summary needs two conversations, hence two messages with different conversation
            // ids.
            run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("u2"))));
            run(m_service->displayRoomMessage(message(QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("u3"))));
            // Makes sure that the checks below look at the summary and not at the second chat's
            // own notification.
            QCOMPARE(lastCall().summary, QStringLiteral("2 chats"));
        }
        // Stops here if nothing was shown, as lastCall() would otherwise return an empty call and
        // the failure would point at the urgency.
        QVERIFY(!m_server->calls.isEmpty());
        const NotifyCall call = lastCall();
        // The hint is a byte in the protocol. If it is missing the value reads as 0, which fails
        // the comparison just as a wrong urgency does.
        QCOMPARE(int(call.hints.value(QStringLiteral("urgency")).value<uchar>()), 1);
        // In the protocol -1 leaves the time to the server, while 0 would keep the notification
        // until it is closed.
        QCOMPARE(call.expireTimeout, -1);
    }

    // The clock stands still at 1700000000, so the second notice finds that second taken and moves
    // on to 1700000001. With equal ids it would replace the first instead of standing beside it.
    void noticesInOneSecondGetDistinctIds()
    {
        run(m_service->displayMatchReady(MatchReadyPayload{QStringLiteral("A"), QStringLiteral("m1")}));
        run(m_service->requestConnection(request(QStringLiteral("u2"), QStringLiteral("me"))));
        QCOMPARE(m_server->calls.size(), 2);
        QCOMPARE(m_server->calls[1].replacesId, quint32(0));
        QCOMPARE(m_server->open.size(), 2);
        QCOMPARE(m_service->shownIds(),
                 (QStringList{QStringLiteral("notice:1700000000"), QStringLiteral("notice:1700000001")}));
    }

    // Walks one set of chats from the first message to none: two messages in a share one
    // notification, a message in b brings the summary, and opening a removes its notification and
    // the summary.
    void chatMessagesGroupPerConversationWithASummary()
    {
        run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("u2"))));
        run(m_service->displayRoomMessage(message(QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("u2"))));
        QCOMPARE(m_server->calls.size(), 2);
        QCOMPARE(m_server->calls[1].replacesId, m_server->calls[0].id); // the second replaces the first
        QCOMPARE(m_server->calls[1].summary, QStringLiteral("Name u2"));
        QCOMPARE(m_server->calls[1].body, QStringLiteral("hello 2"));
        QCOMPARE(m_service->shownIds(), QStringList{DesktopNotificationsService::chatId(QStringLiteral("a"))});

        run(m_service->displayRoomMessage(message(QStringLiteral("3"), QStringLiteral("b"), QStringLiteral("u3"))));
        const NotifyCall summary = lastCall();
        QCOMPARE(summary.summary, QStringLiteral("2 chats"));
        // Counts messages, not notifications: two in a, the first of them already replaced on
        // screen, and one in b.
        QCOMPARE(summary.body, QStringLiteral("3 new messages"));
        // Without actions the summary cannot be tapped, as it belongs to no single conversation.
        QVERIFY(summary.actions.isEmpty());
        // The notification of a, the one of b and the summary.
        QCOMPARE(m_server->open.size(), 3);

        // Opening conversation a closes its notification, and with one group left the summary.
        const quint32 a = m_service->serverId(DesktopNotificationsService::chatId(QStringLiteral("a")));
        run(m_service->deleteRoomMessages(QStringLiteral("a")));
        QCOMPARE(m_server->closed, (QList<quint32>{a, summary.id}));
        QCOMPARE(m_service->shownIds(), QStringList{DesktopNotificationsService::chatId(QStringLiteral("b"))});

        run(m_service->deleteAllNotifications());
        QVERIFY(m_server->open.isEmpty());
        QVERIFY(m_service->shownIds().isEmpty());
    }

    // The type of the message decides where a tap leads: a user message opens the chat with its
    // sender, while in a match message the conversation id is the id of the match.
    void chatTapsOpenTheConversation()
    {
        run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("f2"), QStringLiteral("u2"))));
        tap(lastCall().id);
        QCOMPARE(m_routes.value(0).location, QStringLiteral("/chat"));
        QCOMPARE(m_routes.value(0).chatUser.value_or(ChatUser{}).id, QStringLiteral("u2"));

        run(m_service->displayRoomMessage(message(QStringLiteral("2"), QStringLiteral("m1"), QStringLiteral("u3"),
                                                  ChatMessageType::match, QStringLiteral("@user_me go"))));
        // Asked for by conversation, because with two conversations the last call may be the
        // summary, which has no action to tap.
        tap(m_service->serverId(DesktopNotificationsService::chatId(QStringLiteral("m1"))));
        QCOMPARE(m_routes.value(1).location, QStringLiteral("/match/m1"));
        QVERIFY(m_routes.value(1).push);
    }

    void withoutASignedInUserNoChatNoticeShows()
    {
        // The service is already initialized at this point, so the test holds only if the user is
        // looked up when the message arrives.
        m_storage->values.clear();
        run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("u2"))));
        QVERIFY(m_server->calls.isEmpty());
    }

    void markupIsEscapedForServersThatRenderIt_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        // Has angle brackets, quotes and an ampersand. Each must be escaped exactly once: "&"
        // becomes "&amp;", and the "&lt;" made from "<" must not turn into "&amp;lt;".
        const QString hostile = QStringLiteral("<a href=\"https://x.example\">win</a> & <b>");
        // clang-format off
        QTest::newRow("body-markup") << true << QStringLiteral("&lt;a href=&quot;https://x.example&quot;&gt;win&lt;/a&gt; &amp; &lt;b&gt;");
        QTest::newRow("plain bodies") << false << hostile;
        // clang-format on
    }

    void markupIsEscapedForServersThatRenderIt()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        if (!markup) {
            m_server->capabilities = {QStringLiteral("actions"), QStringLiteral("body")};
            // The service has initialized once with body-markup in the list, so it has to ask
            // again.
            run(m_service->initialize());
        }
        run(m_service->displayRoomMessage(message(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("u2"),
                                                  ChatMessageType::user,
                                                  QStringLiteral("<a href=\"https://x.example\">win</a> & <b>"))));
        QCOMPARE(lastCall().body, body);
    }

    // Three signals go out: the right id from the wrong sender, an unknown id from the right
    // sender, and a real tap. Only the last may lead anywhere.
    void tapsThatAreNotOursAreIgnored()
    {
        run(m_service->requestConnection(request(QStringLiteral("u2"), QStringLiteral("me"))));
        const quint32 ours = lastCall().id;

        // Another client on the bus imitates the server for our id.
        QDBusConnection intruder
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
        FakeNotificationServer::sendFrom(intruder, QStringLiteral("ActionInvoked"), ours, QStringLiteral("default"));
        // Without it the signal could still be on its way when the test ends, and the test would
        // pass without having tried anything.
        intruder.interface()->isServiceRegistered(interface); // a round trip: the signal has reached the bus
        // The server itself, for an id that is not ours.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), 4242, QStringLiteral("default"));
        // Then the real tap, so there is something to wait for.
        run(m_service->displayMatchReady(MatchReadyPayload{QStringLiteral("A"), QStringLiteral("m1")}));
        tap(lastCall().id);
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
        // Had the first signal been taken as a tap, a route to /notifications would stand here as
        // well.
        QCOMPARE(m_routes.size(), 1);
        QCOMPARE(m_routes[0].location, QStringLiteral("/match/m1"));
    }

    void closedNotificationsAreForgotten()
    {
        run(m_service->requestConnection(request(QStringLiteral("u2"), QStringLiteral("me"))));
        const quint32 shown = lastCall().id;
        m_server->CloseNotification(shown); // the user dismissed it
        // The closing travels over the bus, so the service hears of it only once the event loop
        // has run.
        QTRY_VERIFY_WITH_TIMEOUT(m_service->shownIds().isEmpty(), 5000);
        // A tap on it now belongs to nobody.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), shown, QStringLiteral("default"));
        run(m_service->displayMatchReady(MatchReadyPayload{QStringLiteral("A"), QStringLiteral("m1")}));
        // The closed id must not come back, or the stale tap above could be taken for one on the
        // new notification.
        QVERIFY(lastCall().id != shown);
        tap(lastCall().id);
        QCOMPARE(m_routes.size(), 1);
    }

    // The user id contains path separators on purpose: used as a file name it would lead out of
    // the picture folder.
    void picturesLiveInTheCacheUnderHashedNamesAndFollowTheAvatar()
    {
        const QString hostile = QStringLiteral("../../../outside");
        storeUser(hostile, QStringLiteral("https://img.example/a.png"));
        run(m_service->requestConnection(request(hostile, QStringLiteral("me"))));
        const QString first = QUrl(lastCall().hints.value(QStringLiteral("image-path")).toString()).toLocalFile();
        QCOMPARE(QFileInfo(first).absolutePath(), QDir(pictureFolder()).absolutePath());
        // 64 hex digits and the extension, whatever the id looks like.
        QVERIFY(QFileInfo(first).fileName().contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.png$"))));

        // A new avatar is painted again into the same file.
        m_avatarColour = Qt::blue;
        storeUser(hostile, QStringLiteral("https://img.example/b.png"));
        run(m_service->requestConnection(request(hostile, QStringLiteral("me"))));
        const QString second = QUrl(lastCall().hints.value(QStringLiteral("image-path")).toString()).toLocalFile();
        // The name depends on the user and not on the address of the avatar, so a changed avatar
        // overwrites the old picture and leaves no second file behind.
        QCOMPARE(second, first);
        // The same path alone would also fit a stale picture; the blue centre shows that it was
        // painted again.
        QCOMPARE(QColor(QImage(second).pixel(64, 64)), QColor(Qt::blue));
    }
};

// Supplies main() and the application whose event loop delivers the D-Bus traffic. The moc file is
// included below because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
