// Renders the chat page (read and unread conversations, an open chat, "Say hi", no
// conversations), the user chat page and the friends page (grid, empty, error) offscreen, in both
// languages, at the content sizes of a 1280x800 and a 1100x800 window, into PNG files.
// scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set; it fails when a page makes Qt warn.

#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/friends/friendships_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/style/app_theme.h"
#include "database/store_test_util.h"
#include "i18n/language_settings.h"
#include "platform/memory_secure_storage.h"
#include "repositories/repository_hub.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/conversation_list.h"
#include "screens/chat/user_chat_messages.h"
#include "screens/chat/user_chat_page.h"
#include "screens/chat/user_chat_view.h"
#include "screens/chat/user_chats_view.h"
#include "screens/friends/friends_list.h"
#include "screens/friends/friends_panel.h"
#include "screens/friends/friendships_page.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QVBoxLayout>
#include <QtTest>

namespace {

// Serves as creator of my own messages, as the answer of ChatContext::me and as the id of the
// stored "Ana Ruiz" row. All three must stay the same id, or my messages would count as a
// partner's.
const QString kMe = QStringLiteral("u-ana");
// Message dates are offsets from this instant and the pages get it as their clock, so a message's
// age is the same on whatever day the test runs: the first chat is always 120 seconds old.
const QDateTime kNow = QDateTime(QDate(2026, 6, 10), QTime(18, 30));

// The strings are UTF-8 (one name has an accent), so they are read with fromUtf8; fromLatin1 would
// garble that name.
struct Partner {
    const char *id;
    const char *name;
    const char *username;
};

// Used by position: 0 is the partner of the stored conversation, 1 the one of the unsent messages,
// and chats() takes 0 to 5. friends() wraps at a literal 6, so a new entry needs that number
// changed too.
const Partner kPartners[] = {
    {"u-bruno", "Bruno Silva", "bruno"},    {"u-chen", "Chen Wei", "chen"},
    {"u-dana", "Dana Okafor", "dana"},      {"u-eli", "Eli Navarro-Castellanos de la Vega", "eli"},
    {"u-fatima", "Fátima Zahra", "fatima"}, {"u-goran", "Goran", "goran"},
};

// lastUpdated is a year ahead of the real clock, not of kNow, so the row is never older than the
// moment of the run.
UserData user(const Partner &partner)
{
    UserData row;
    row.id = QString::fromUtf8(partner.id);
    row.name = QString::fromUtf8(partner.name);
    row.username = QString::fromUtf8(partner.username);
    row.lastUpdated = QDateTime::currentDateTime().addYears(1);
    return row;
}

// partnerWrote picks the creator: the partner's own id when true, kMe when false. Together with
// the status this is what makes a chat unread or read.
LocalChatSummary chat(int i, bool partnerWrote, ChatMessageStatus status, const QDateTime &date, const QString &text)
{
    LocalChatSummary summary;
    summary.user = user(kPartners[i]);
    summary.message.id = QStringLiteral("last-%1").arg(i);
    summary.message.conversation = QStringLiteral("f-") + summary.user.username;
    summary.message.creator = partnerWrote ? summary.user.id : kMe;
    summary.message.status = status;
    summary.message.date = date;
    summary.message.content = text;
    summary.message.type = ChatMessageType::user;
    return summary;
}

// Two unread (the partner's, sent and delivered), then read ones and my own in every status.
QList<LocalChatSummary> chats()
{
    // Newest first, from two minutes to forty days old. chatPage opens chats().first(), so Bruno
    // has to stay on top: his is the conversation that initTestCase stores.
    return {
        chat(0, true, ChatMessageStatus::sent, kNow.addSecs(-120), QStringLiteral("Are we still on for Friday?")),
        chat(1, true, ChatMessageStatus::delivered, kNow.addSecs(-3600),
             QStringLiteral("I found a better map for the warm-up, the one with the long bridge and the two towers "
                            "that everyone likes")),
        chat(2, false, ChatMessageStatus::read, kNow.addDays(-1), QStringLiteral("See you there")),
        chat(3, false, ChatMessageStatus::delivered, kNow.addDays(-3), QStringLiteral("Sent you the invite")),
        chat(4, true, ChatMessageStatus::read, kNow.addDays(-12), QStringLiteral("gg")),
        chat(5, false, ChatMessageStatus::sent, kNow.addDays(-40), QStringLiteral("Ready?")),
    };
}

// Repeats the six partners until there are count rows: 20 gives three full rounds and two more.
QList<UserData> friends(int count)
{
    QList<UserData> list;
    for (int i = 0; i < count; ++i) {
        UserData row = user(kPartners[i % 6]);
        // The row number keeps ids unique when a partner comes round again: rows 0 and 6 are both
        // Bruno, with the ids u-bruno0 and u-bruno6.
        row.id += QString::number(i);
        list << row;
    }
    // The list goes straight into a ready-made state, so it is put in name order here.
    sortFriendsByName(list);
    return list;
}

} // namespace

// initTestCase fills one store that all tests read through one hub. Each test then builds its page
// per language and width, puts it in a frame, waits until it has settled and saves it. Pages live
// only inside one round, while the store and the hub last for the whole run.
class TestUserChatScreenshots : public QObject
{
    Q_OBJECT

    QDir m_out;
    storetest::TempStore m_store;
    // Declared after m_store because the hub works on that store's database: members are destroyed
    // in reverse order, so the hub goes first.
    std::unique_ptr<RepositoryHub> m_hub;

    // A failed check returns from this helper alone, so the test is marked as failed but the
    // caller goes on to its next picture. The file name joins name, width and language code, which
    // keeps the four rounds from overwriting each other.
    void save(QWidget *page, const QString &name, const QString &size, AppLocale language)
    {
        // Handling one event can post others, such as a layout request followed by a repaint, so a
        // single pass could grab a half-arranged page.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
        const QString file = m_out.filePath(QStringLiteral("%1-%2-%3.png").arg(name, size, languageCode(language)));
        QVERIFY2(page->grab().save(file), qPrintable(file));
    }

    // The signed-in content area of a window of that width (the side bar folded, the top bar over it).
    std::unique_ptr<QWidget> frame(QWidget *content, int windowWidth)
    {
        auto window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the window the parent of content, so the pages created with plain new
        // are deleted with the returned window.
        layout->addWidget(content);
        // Has to be set before show(): the widget then counts as visible and is laid out, but no
        // window appears on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // Takes off the side bar's 80 and the top bar's 70: a 1280 window leaves 1200x730, a 1100
        // one 1020x730.
        window->resize(windowWidth - 80, 800 - 70);
        window->show();
        return window;
    }

    // Stands in for the application around the chat pages. chats may be null, as the tests of the
    // single chat page pass it.
    ChatContext context(std::shared_ptr<UserChatsBloc> chats)
    {
        ChatContext c;
        c.chats = std::move(chats);
        // Answers at once without a server. The friendship id is also the conversation id: u-bruno
        // gives f-u-bruno, the key the messages are stored under.
        c.openUserChat = [](QString partnerId) -> QCoro::Task<FriendshipData> {
            FriendshipData friendship;
            friendship.id = QStringLiteral("f-") + partnerId;
            friendship.user = partnerId;
            co_return friendship;
        };
        // The lambda keeps a plain pointer, which holds because m_hub outlives the pages built in
        // a round.
        RepositoryHub *hub = m_hub.get();
        c.makeMessages
            = [hub] { return std::make_unique<MessagesBloc>(&hub->chatRepository(), &hub->conversationRepository()); };
        c.me = [] { return kMe; };
        c.now = [] { return kNow; };
        return c;
    }

    // The stored conversation with bruno: a few messages each way, its history all here.
    void storeConversation()
    {
        // Must equal the id that openUserChat makes for Bruno, or the page would open a
        // conversation without these messages.
        const QString conversation = QStringLiteral("f-u-bruno");
        const QStringList texts{QStringLiteral("Did you get the invite?"), QStringLiteral("Yes, thanks!"),
                                QStringLiteral("Friday at 21:00, ranked doubles"), QStringLiteral("Count me in"),
                                QStringLiteral("Are we still on for Friday?")};
        for (int i = 0; i < texts.size(); ++i) {
            ChatMessageCompanion row;
            row.id = QStringLiteral("b%1").arg(i);
            // Only the last message is left at delivered; it is Bruno's, since even positions are
            // his and odd ones mine.
            row.status = i == texts.size() - 1 ? ChatMessageStatus::delivered : ChatMessageStatus::read;
            row.content = texts.at(i);
            row.conversation = conversation;
            row.creator = i % 2 == 0 ? QStringLiteral("u-bruno") : kMe;
            // Messages are 100 seconds apart: the first is 600 seconds before kNow, the fifth 200
            // seconds before it.
            row.date = kNow.addSecs(-600 + 100 * i);
            row.type = ChatMessageType::user;
            row.sendState = SendState::confirmed;
            testkit::awaitTask(m_store.db().insertOrUpdate(row));
        }
        ConversationCompanion end;
        end.id = conversation;
        end.hasReachedEnd = true;
        testkit::awaitTask(m_hub->conversationRepository().createOrUpdateConversation(end));
    }

    // Calls run four times, two widths in each of two languages. The language is set before run
    // builds its page. A check that fails inside run leaves only that call, so the other rounds
    // still take place.
    template<typename Run>
    void inEachLanguageAndSize(Run run)
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (int width : {1280, 1100}) {
                run(width, QString::number(width), language);
                // Objects given to deleteLater during the round are destroyed here; processEvents
                // alone does not deliver these deletions, and they would pile up over the rounds.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

private slots:
    void initTestCase()
    {
        // Without this a picture could catch a page partly faded in.
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
        m_out = screenshotkit::outputDir();
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_hub = RepositoryHub::create(m_store.db(), {std::make_shared<MemorySecureStorage>(), {}});
        // The stored rows come from the same user() as the data handed to the pages, so both show
        // the same names.
        for (const Partner &partner : kPartners) {
            UserData row = user(partner);
            UserCompanion companion;
            companion.id = row.id;
            companion.name = row.name;
            companion.username = row.username;
            companion.thumb = QString();
            companion.image = QString();
            companion.lastUpdated = row.lastUpdated;
            companion.subscriptionStatus = SubscriptionStatus::free;
            testkit::awaitTask(m_store.db().insertOrUpdate(companion));
        }
        UserCompanion me;
        me.id = kMe;
        me.name = QStringLiteral("Ana Ruiz");
        me.username = QStringLiteral("ana");
        me.thumb = QString();
        me.image = QString();
        me.lastUpdated = QDateTime::currentDateTime().addYears(1);
        me.subscriptionStatus = SubscriptionStatus::free;
        testkit::awaitTask(m_store.db().insertOrUpdate(me));
        // Needs m_hub, so it comes after the hub is created.
        storeConversation();
        // Last, so that warnings from the setup itself do not count against the pages.
        screenshotkit::recordWarnings();
    }

    // Warnings are judged once for the whole run, so a failure here lists them together, one per
    // line, and does not tell which page caused them.
    void cleanupTestCase()
    {
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // Takes two pictures from one page in each round: first with no chat selected, then with the
    // first conversation open.
    void chatPage()
    {
        inEachLanguageAndSize([&](int width, const QString &size, AppLocale language) {
            auto chatsBloc = std::make_shared<UserChatsBloc>(
                UserChatsBloc::RepositorySource{},
                UserChatsState{BlocStatus::success, chats(), true, countUnreadChats(chats())});
            auto *page = new ChatPage(context(chatsBloc), std::nullopt);
            // The list has a clock of its own besides the context's, and it needs the fixed time
            // before the first picture.
            page->conversations()->list()->setClock([] { return kNow; });
            auto window = frame(page, width);
            save(window.get(), QStringLiteral("chat-page-say-hi"), size, language);

            const LocalChatSummary first = chats().first();
            page->select(ChatUser{first.user.id, first.user.name, first.user.thumb, first.user.username});
            // Opening runs through a coroutine and then a read from the store, so the chat and its
            // message list are awaited one after the other.
            QTRY_COMPARE(page->chatView()->shown(), QStringLiteral("chat"));
            QTRY_COMPARE(page->chatView()->column()->messageArea()->shown(), QStringLiteral("list"));
            save(window.get(), QStringLiteral("chat-page-open"), size, language);
        });
    }

    void chatPageWithoutConversations()
    {
        inEachLanguageAndSize([&](int width, const QString &size, AppLocale language) {
            // The state is a finished load with nothing in it, which makes the page show its empty
            // look rather than a loading one.
            auto empty = std::make_shared<UserChatsBloc>(UserChatsBloc::RepositorySource{},
                                                         UserChatsState{BlocStatus::success, {}, true, 0});
            auto window = frame(new ChatPage(context(empty), std::nullopt), width);
            save(window.get(), QStringLiteral("chat-page-empty"), size, language);
        });
    }

    void userChatPage()
    {
        inEachLanguageAndSize([&](int width, const QString &size, AppLocale language) {
            const UserData bruno = user(kPartners[0]);
            auto *page
                = new UserChatPage(context(nullptr), ChatUser{bruno.id, bruno.name, bruno.thumb, bruno.username});
            auto window = frame(page, width);
            QTRY_COMPARE(page->view()->shown(), QStringLiteral("chat"));
            QTRY_COMPARE(page->view()->column()->messageArea()->shown(), QStringLiteral("list"));
            save(window.get(), QStringLiteral("user-chat-page"), size, language);
        });
    }

    // Chen's chat with two of the user's messages the server has not got: one on its way, one
    // refused with its reason and its removal.
    void userChatPageWithUnsentMessages()
    {
        // Matches what openUserChat returns for u-chen.
        const QString conversation = QStringLiteral("f-u-chen");
        struct Row {
            const char *id;
            QString creator;
            const char *content;
            SendState state;
            const char *error;
        };
        const std::vector<Row> rows{
            {"c0", QStringLiteral("u-chen"), "Send me the lobby code", SendState::confirmed, nullptr},
            {"c1", kMe, "It is 4471, join when you can", SendState::pending, nullptr},
            {"c2", kMe, "Here is the whole log of last night", SendState::failed, "MESSAGE_TOO_LONG"},
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ChatMessageCompanion row;
            row.id = QString::fromLatin1(rows[i].id);
            row.status = ChatMessageStatus::sent;
            row.content = QString::fromUtf8(rows[i].content);
            row.conversation = conversation;
            row.creator = rows[i].creator;
            // The cast keeps the sum signed; with a plain std::size_t the -300 would be converted
            // to unsigned first. The rows fall 300, 240 and 180 seconds before kNow.
            row.date = kNow.addSecs(-300 + 60 * qint64(i));
            row.type = ChatMessageType::user;
            row.sendState = rows[i].state;
            // Only the refused message gets an error; for the others the column stays unset.
            if (rows[i].error)
                row.sendError = std::optional<QString>(QString::fromLatin1(rows[i].error));
            testkit::awaitTask(m_store.db().insertOrUpdate(row));
        }
        ConversationCompanion end;
        end.id = conversation;
        end.hasReachedEnd = true;
        testkit::awaitTask(m_hub->conversationRepository().createOrUpdateConversation(end));
        inEachLanguageAndSize([&](int width, const QString &size, AppLocale language) {
            const UserData chen = user(kPartners[1]);
            auto *page = new UserChatPage(context(nullptr), ChatUser{chen.id, chen.name, chen.thumb, chen.username});
            auto window = frame(page, width);
            QTRY_COMPARE(page->view()->shown(), QStringLiteral("chat"));
            QTRY_COMPARE(page->view()->column()->messageArea()->shown(), QStringLiteral("list"));
            save(window.get(), QStringLiteral("user-chat-page-unsent"), size, language);
        });
    }

    // Each case gets a new bloc in every round, so a load in one picture cannot change the state
    // of the next.
    void friendsPage()
    {
        struct Case {
            const char *name;
            FriendshipsState state;
        };
        const std::vector<Case> cases{
            {"friends-grid", FriendshipsState{false, BlocStatus::success, friends(20), 2}},
            {"friends-empty", FriendshipsState{true, BlocStatus::success, {}, 2}},
            {"friends-error", FriendshipsState{false, BlocStatus::failure, {}, 1}},
        };
        RepositoryHub *hub = m_hub.get();
        inEachLanguageAndSize([&](int width, const QString &size, AppLocale language) {
            for (const Case &c : cases) {
                // A holder already in that state; the page's load finds no backend behind the
                // store and fails, which keeps what is shown.
                auto bloc = std::make_shared<FriendshipsBloc>(
                    [hub]() -> FriendshipRepository & { return hub->friendshipRepository(); },
                    [hub]() -> UserRepository & { return hub->userRepository(); }, c.state);
                FriendsContext friendsContext;
                friendsContext.bloc = bloc;
                auto *page = new FriendshipsPage(friendsContext);
                auto window = frame(page, width);
                // Grabbing earlier could catch the page while its load is still under way.
                QTRY_VERIFY(!bloc->isLoading());
                page->panel()->list()->finishAnimations();
                save(window.get(), QString::fromLatin1(c.name), size, language);
            }
        });
    }
};

// The class is declared in a .cpp, so its moc output has to be included below.
QTEST_MAIN(TestUserChatScreenshots)
#include "test_user_chat_screenshots.moc"
