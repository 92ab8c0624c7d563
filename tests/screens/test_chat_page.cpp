// The chat page over a real store file: the partner a route names, "Say hi", the conversations
// chosen by mouse and keyboard, a partner switched while a look-up runs, and the desktop notices
// of a conversation closed when it opens, on the notification server of this test's session bus
// (run under dbus-run-session).
#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "app/desktop_notifications_service.h"
#include "database/store_test_util.h"
#include "i18n/text_catalog.h"
#include "platform/freedesktop_notifications.h"
#include "platform/memory_secure_storage.h"
#include "repositories/repository_hub.h"
#include "screens/chat/add_friend_button.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/conversation_list.h"
#include "screens/chat/conversation_rows.h"
#include "screens/chat/user_chat_column.h"
#include "screens/chat/user_chat_messages.h"
#include "screens/chat/user_chat_view.h"
#include "screens/chat/user_chats_view.h"
#include "screens/notifications_kit.h"
#include "services/sockets_service.h"
#include "support/await_task.h"
#include "support/manual_gate.h"
#include "support/notification_server/notification_server.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <map>

namespace {

// The "u-" prefix matters: the helpers below drop two characters to make the names, so "u-bruno"
// gives the username "bruno" and the display name "BRUNO".
const QString kMe = QStringLiteral("u-me");
const QString kBruno = QStringLiteral("u-bruno");
const QString kChen = QStringLiteral("u-chen");

// One id serves as friendship id, conversation id and key in the conversation list, for example
// "f-u-chen". The stored rows and the summaries both take it from here, which is what lets the
// tests match a list row to an open chat.
QString conversationOf(const QString &partner)
{
    return QStringLiteral("f-") + partner;
}

ChatUser chatUser(const QString &id)
{
    return ChatUser{id, id.mid(2).toUpper(), QString(), id.mid(2)};
}

// Builds the answer in memory, so the gated look-ups never touch the store.
FriendshipData friendshipWith(const QString &partner)
{
    FriendshipData friendship;
    friendship.id = conversationOf(partner);
    friendship.user = partner;
    return friendship;
}

// A look-up that answers when the test opens its gate.
QCoro::Task<FriendshipData> gatedLookup(std::shared_ptr<ManualGate> gate, QString partner)
{
    // The gate and the partner are taken by value, so the coroutine frame keeps its own copies
    // while it is suspended and the caller may return at once.
    ManualGateAwaiter wait{gate};
    co_await wait;
    co_return friendshipWith(partner);
}

// The partner is the creator of the last message, so the row counts as theirs until a test changes
// the creator.
LocalChatSummary summaryWith(const QString &partner, int minutesAgo)
{
    LocalChatSummary summary;
    summary.user.id = partner;
    summary.user.name = partner.mid(2).toUpper();
    summary.user.username = partner.mid(2);
    summary.message.id = QStringLiteral("last-") + partner;
    summary.message.conversation = conversationOf(partner);
    summary.message.creator = partner;
    summary.message.content = QStringLiteral("hello from ") + partner;
    // Negative seconds put the message in the past: 5 minutes gives 300 seconds before now.
    summary.message.date = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return summary;
}

} // namespace

// The store, the hub and the secure storage last for the whole run and their rows are shared by
// the tests; the router and the window are made anew for each one. The hub is declared after the
// store it is built on, so it is destroyed first.
class TestChatPage : public QObject
{
    Q_OBJECT

    storetest::TempStore m_store;
    std::unique_ptr<RepositoryHub> m_hub;
    std::shared_ptr<MemorySecureStorage> m_storage = std::make_shared<MemorySecureStorage>();
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QWidget> m_window;
    // Partners in the order they were looked up. Only the look-up set in context() writes here, so
    // the list stays empty in tests that put their own in its place.
    QStringList m_lookups;

    // The bloc starts in a finished state, so the list has its rows without any loading. Bruno is
    // row 0 and Chen row 1, and the tests that pick rows by index depend on that order.
    std::shared_ptr<UserChatsBloc> chats()
    {
        const QList<LocalChatSummary> list{summaryWith(kBruno, 1), summaryWith(kChen, 5)};
        return std::make_shared<UserChatsBloc>(UserChatsBloc::RepositorySource{},
                                               UserChatsState{BlocStatus::success, list, true, 2});
    }

    // Look-ups that answer at once with the stored friendship, noting whom they were for.
    ChatContext context()
    {
        ChatContext c;
        c.chats = chats();
        // A plain pointer: the page must be gone before the router is.
        c.router = m_router.get();
        // This lambda returns the repository's task but is not a coroutine itself, so the partner
        // is noted at the moment of the call, before anything is awaited. The note has to come
        // before the move, which may empty the string.
        c.openUserChat = [this](QString partner) -> QCoro::Task<FriendshipData> {
            m_lookups << partner;
            return m_hub->friendshipRepository().getFriendshipByUser(std::move(partner));
        };
        // The factory below keeps this pointer and makes a new bloc at each call, so the hub has
        // to outlive the page.
        RepositoryHub *hub = m_hub.get();
        c.makeMessages
            = [hub] { return std::make_unique<MessagesBloc>(&hub->chatRepository(), &hub->conversationRepository()); };
        c.me = [] { return kMe; };
        return c;
    }

    // The window owns the page through the layout, so the returned pointer is good only until
    // m_window is reset.
    ChatPage *show(ChatContext c, std::optional<ChatUser> partner)
    {
        m_window = std::make_unique<QWidget>();
        // The widgets count as shown, so isVisible() and focus can be tested, yet no window
        // appears on the screen.
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->resize(1200, 730);
        auto *page = new ChatPage(std::move(c), std::move(partner));
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(page);
        m_window->show();
        return page;
    }

    // Waits for the write to finish, so a row is in the store before the next step runs.
    template<typename Companion>
    void store(const Companion &row)
    {
        testkit::awaitTask(m_store.db().insertOrUpdate(row));
    }

private slots:
    // Runs once, before the first test. It stores three users and, for each of the two partners, a
    // friendship, one message and a conversation record.
    void initTestCase()
    {
        notekit::setUpApplication();
        m_storage->setValue(QStringLiteral("userId"), kMe);
        m_hub = RepositoryHub::create(m_store.db(), RepositoryEnvironment{m_storage, {}});
        for (const QString &id : {kMe, kBruno, kChen}) {
            UserCompanion user = storetest::userCompanion(id);
            // Ten minutes ahead, so the users do not look out of date while the tests run.
            user.lastUpdated = QDateTime::currentDateTime().addSecs(600);
            store(user);
        }
        for (const QString &partner : {kBruno, kChen}) {
            // Fresh: the look-up needs no backend.
            FriendshipCompanion friendship;
            friendship.id = conversationOf(partner);
            friendship.user = partner;
            friendship.status = FriendshipStatus::alive;
            friendship.createdAt = QDateTime::currentDateTime();
            friendship.lastUpdated = QDateTime::currentDateTime();
            store(friendship);
            ChatMessageCompanion message
                = storetest::messageCompanion(QStringLiteral("m-") + partner, conversationOf(partner));
            message.creator = partner;
            message.type = ChatMessageType::user;
            store(message);
            ConversationCompanion end;
            end.id = conversationOf(partner);
            // With the end marked as reached, the single stored message stands as the whole
            // history.
            end.hasReachedEnd = true;
            testkit::awaitTask(m_hub->conversationRepository().createOrUpdateConversation(end));
        }
    }

    void init()
    {
        m_router = notekit::plainRouter();
        m_lookups.clear();
    }

    void cleanup()
    {
        // The window goes first because the page in it holds a plain pointer to the router.
        m_window.reset();
        m_router.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop to run; a null
        // receiver covers the pending deletions of all objects, so none are left for the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A partner in the route opens that chat at once, marked in the list; without one the main
    // area says "Say hi".
    void theRoutePartnerOpensItsChat_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::newRow("chen") << kChen;
        // An empty string stands for a route without a partner.
        QTest::newRow("none") << QString();
    }

    void theRoutePartnerOpensItsChat()
    {
        QFETCH(QString, partner);
        std::optional<ChatUser> extra;
        if (!partner.isEmpty())
            extra = chatUser(partner);
        ChatPage *page = show(context(), extra);
        // Checked without waiting: the choice between "Say hi" and the chat view must be made as
        // soon as the page is shown, before the look-up has answered.
        QCOMPARE(page->sayHi()->isVisible(), partner.isEmpty());
        QCOMPARE(page->sayHi()->text(), QStringLiteral("Say hi"));
        QCOMPARE(page->chatView()->isVisible(), !partner.isEmpty());
        if (partner.isEmpty()) {
            QVERIFY(m_lookups.isEmpty());
            return;
        }
        // The look-up is a task, so the chat appears only after events have been processed;
        // QTRY_COMPARE keeps them running until it matches or times out.
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
        // Exactly one look-up: opening by route must not ask twice.
        QCOMPARE(m_lookups, QStringList{partner});
        UserChatColumn *column = page->chatView()->column();
        QCOMPARE(column->partner().id, partner);
        QCOMPARE(column->conversation(), conversationOf(partner));
        // The messages load separately from the friendship, so the message area needs a wait of
        // its own.
        QTRY_COMPARE(column->messageArea()->shown(), QStringLiteral("list"));
        const ConversationList *list = page->conversations()->list();
        QCOMPARE(list->currentKey(), conversationOf(partner));
    }

    // Arrows move along the conversations and Enter opens the current one; a click opens too.
    void theKeyboardAndTheMouseChooseAConversation()
    {
        ChatPage *page = show(context(), std::nullopt);
        ConversationList *list = page->conversations()->list();
        QCOMPARE(page->conversations()->shown(), QStringLiteral("list"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Messages"));
        QVERIFY(list->model()
                    .data(list->model().index(0, 0), Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("BRUNO, ")));
        list->setFocus();
        // Starting on row 0, one Down moves to row 1, which is Chen, and Return opens it.
        list->setCurrentIndex(list->model().index(0, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
        QCOMPARE(page->selected()->id, kChen);
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model().index(0, 0)).center());
        // The view may still say "chat" for Chen here, so the wait is on the partner's id instead.
        // The column can be null while the next look-up runs, hence the check before it is used.
        QTRY_COMPARE(page->chatView()->column() ? page->chatView()->column()->partner().id : QString(), kBruno);
        // Two entries only: moving the current row with Down must not start a look-up.
        QCOMPARE(m_lookups, (QStringList{kChen, kBruno}));
        // The friends button is a named button that leads to the friends page.
        QCOMPARE(page->addFriendButton()->accessibleName(), QStringLiteral("Friends"));
    }

    // The page's context may hold the last reference to the connection: the open chat's message
    // area still reaches it when it leaves its room on the way out (the app's quit).
    void theConnectionOutlivesTheOpenChatsWayOut()
    {
        auto sockets = std::make_shared<SocketsService>(m_storage);
        const std::weak_ptr<SocketsService> watched = sockets;
        ChatContext c = context();
        // Moving the pointer leaves the test with just the weak one, so the context handed to the
        // page decides how long the service lives.
        c.sockets = std::move(sockets);
        ChatPage *page = show(std::move(c), chatUser(kChen));
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
        bool aliveAtLeave = false;
        // The signal is sent while the message area is being destroyed, and the lambda notes
        // whether the service still exists at that point. The flag starts as false, so a signal
        // that never comes fails the test too.
        connect(page->chatView()->column()->messageArea(), &QObject::destroyed, this,
                [&aliveAtLeave, watched] { aliveAtLeave = !watched.expired(); });
        // Reset here and not left to cleanup(), so that both moments can be checked: the service
        // is alive while the area goes, and released once the window is gone.
        m_window.reset();
        QVERIFY(aliveAtLeave);
        QVERIFY(watched.expired());
    }

    // A screen reader hears the dot and the ticks as words after the message.
    void rowsSayTheDotAndTheTickInWords_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ending");
        QTest::newRow("theirs unread") << false << int(ChatMessageStatus::delivered)
                                       << QStringLiteral(": hello from u-bruno, Unread");
        // A read message from the partner ends with its content, so this ending also proves that
        // no status word follows it.
        QTest::newRow("theirs read") << false << int(ChatMessageStatus::read) << QStringLiteral(": hello from u-bruno");
        QTest::newRow("mine sent") << true << int(ChatMessageStatus::sent) << QStringLiteral(", Sent");
        QTest::newRow("mine delivered") << true << int(ChatMessageStatus::delivered) << QStringLiteral(", Delivered");
        QTest::newRow("mine read") << true << int(ChatMessageStatus::read) << QStringLiteral(", Read");
    }

    void rowsSayTheDotAndTheTickInWords()
    {
        QFETCH(bool, mine);
        QFETCH(int, status);
        QFETCH(QString, ending);
        LocalChatSummary summary = summaryWith(kBruno, 1);
        summary.message.status = ChatMessageStatus(status);
        // conversationRows() is given no id for the current user; the summary's creator is what
        // changes between their rows and mine.
        if (mine)
            summary.message.creator = QStringLiteral("u-me");
        const std::shared_ptr<const TextCatalog> english = TextCatalog::fromResource(AppLocale::en);
        const QList<ConversationRow> rows = conversationRows({summary}, QDateTime::currentDateTime(), *english);
        QCOMPARE(rows.size(), 1);
        const QString text = ConversationRows::accessibleText(rows.first());
        QVERIFY2(text.startsWith(QStringLiteral("BRUNO, ")) && text.endsWith(ending), qPrintable(text));
    }

    // Another partner chosen while the first look-up runs: whichever answers first, only the
    // new partner's chat is shown, and only once.
    void switchingPartnerDuringALookupShowsOnlyTheNewOne_data()
    {
        QTest::addColumn<bool>("oldAnswersFirst");
        QTest::newRow("the old look-up answers first") << true;
        QTest::newRow("the new look-up answers first") << false;
    }

    void switchingPartnerDuringALookupShowsOnlyTheNewOne()
    {
        QFETCH(bool, oldAnswersFirst);
        // One gate for each partner lets the test decide the order of the answers.
        std::map<QString, std::shared_ptr<ManualGate>> gates{{kBruno, std::make_shared<ManualGate>()},
                                                             {kChen, std::make_shared<ManualGate>()}};
        ChatContext c = context();
        c.openUserChat = [&gates](QString partner) { return gatedLookup(gates.at(partner), partner); };
        ChatPage *page = show(std::move(c), std::nullopt);
        // Set up before the first select(), so no column shown later escapes the count.
        QSignalSpy columns(page->chatView(), &UserChatView::columnShown);
        page->select(chatUser(kBruno));
        QCOMPARE(page->chatView()->shown(), QStringLiteral("progress"));
        page->select(chatUser(kChen));
        if (oldAnswersFirst) {
            // Bruno's answer arrives while Chen's is still awaited; after the events have run, the
            // view must still show progress.
            gates.at(kBruno)->release();
            QCoreApplication::processEvents();
            QCOMPARE(page->chatView()->shown(), QStringLiteral("progress"));
            gates.at(kChen)->release();
        } else {
            gates.at(kChen)->release();
            QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
            // Bruno's late answer comes when Chen's chat is already open and must not replace it.
            gates.at(kBruno)->release();
        }
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
        // Gives a late answer the chance to show a column before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns.first().first().toString(), kChen);
        QCOMPARE(page->chatView()->column()->partner().id, kChen);
        // Looks at the children as well as the signal, so an old column left behind in the view
        // would be found.
        QCOMPARE(page->chatView()->findChildren<UserChatColumn *>().size(), 1);
    }

    // A partner without a friendship: "Error loading chat" in place of the column.
    void aLookupThatFailsSaysSo()
    {
        ChatContext c = context();
        c.openUserChat = [](QString) -> QCoro::Task<FriendshipData> {
            throw std::runtime_error("no friendship");
            // Never reached, but a co_return makes the lambda a coroutine: the exception is then
            // kept in the task and thrown where the page awaits it, not out of the call itself.
            co_return FriendshipData{};
        };
        ChatPage *page = show(std::move(c), chatUser(kBruno));
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("error"));
        QCOMPARE(page->chatView()->findChild<QLabel *>(QStringLiteral("userChatError"))->text(),
                 QStringLiteral("Error loading chat"));
    }

    // Opening a conversation from the list closes its desktop notices on the session's
    // notification server; another conversation's notice stays.
    void openingAChatClosesItsDesktopNotices()
    {
        // The server gets a named connection of its own, separate from the process's shared
        // session bus connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"));
        NotificationServer server(bus, {QStringLiteral("actions"), QStringLiteral("body")});
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const std::shared_ptr<const TextCatalog> english = TextCatalog::fromResource(AppLocale::en);
        DesktopNotificationsService::Options options;
        options.hub = [this]() -> RepositoryHub & { return *m_hub; };
        options.storage = m_storage;
        options.refreshLanguage = [] {};
        options.texts = [english]() -> const TextCatalog & { return *english; };
        auto notices = std::make_shared<DesktopNotificationsService>(std::make_shared<FreedesktopNotifications>(),
                                                                     std::move(options));
        testkit::awaitTask(notices->initialize());
        for (const QString &partner : {kBruno, kChen}) {
            ChatMessage message;
            message.id = QStringLiteral("n-") + partner;
            message.conversation = conversationOf(partner);
            message.creator = partner;
            message.content = QStringLiteral("are you there?");
            message.date = QDateTime::currentDateTime();
            testkit::awaitTask(notices->displayRoomMessage(message));
        }
        // The id the server gave to Bruno's notice, read before the chat opens because the service
        // drops its entry once the notice is closed. Servers never use 0 as a notification id.
        const quint32 brunoNotice = notices->serverId(DesktopNotificationsService::chatId(conversationOf(kBruno)));
        QTRY_VERIFY(brunoNotice != 0);

        ChatContext c = context();
        RepositoryHub *hub = m_hub.get();
        // Replaces the look-up from context() with one that is also given the notification
        // service, so opening the chat can reach the notices.
        c.openUserChat
            = storeFriendshipLookup([hub]() -> FriendshipRepository & { return hub->friendshipRepository(); }, notices);
        ChatPage *page = show(std::move(c), std::nullopt);
        ConversationList *list = page->conversations()->list();
        list->setFocus();
        list->setCurrentIndex(list->model().index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
        // Picks the ids out of the CloseNotification calls the server has recorded. It is a lambda
        // so that each try of the wait below reads the calls afresh.
        auto closedIds = [&server] {
            QList<quint32> ids;
            for (const QJsonValue &call : server.calls()) {
                const QJsonObject object = call.toObject();
                if (object.value(QLatin1String("method")).toString() == QLatin1String("CloseNotification"))
                    ids << quint32(object.value(QLatin1String("id")).toInteger());
            }
            return ids;
        };
        QTRY_VERIFY(closedIds().contains(brunoNotice));
        // The service's own record must agree with the server: Chen's notice is still listed and
        // Bruno's is not.
        QVERIFY(notices->shownIds().contains(DesktopNotificationsService::chatId(conversationOf(kChen))));
        QVERIFY(!notices->shownIds().contains(DesktopNotificationsService::chatId(conversationOf(kBruno))));
        // The page's look-up was given the notification service too, so the window goes before the
        // local pointer is released. Only then is the connection's name given up.
        m_window.reset();
        notices.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }
};

QTEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
