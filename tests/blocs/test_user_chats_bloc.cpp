// The conversation list's state holder over the real store file and the socket.io test backend:
// real players, their friendships and messages on the backend, the real client's listeners.
#include "blocs/chat/user_chats_bloc.h"
#include "realtime/realtime_fixture.h"
#include "support/fake_bloc_clock.h"

using namespace realtimetest;

namespace {

LocalChatSummary summary(bool byPartner, ChatMessageStatus status)
{
    LocalChatSummary chat;
    chat.user.id = QStringLiteral("partner");
    chat.message.id = QStringLiteral("m-1");
    chat.message.creator = byPartner ? chat.user.id : QStringLiteral("me");
    chat.message.status = status;
    return chat;
}

} // namespace

class TestUserChatsBloc : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    std::shared_ptr<FakeBlocClock> m_clock;
    std::unique_ptr<UserChatsBloc> m_bloc;
    TestBackend::User m_me;
    int m_serial = 0;

    TestBackend::User newUser(const QString &role)
    {
        return m_f.backend.createUser(QStringLiteral("uc%1%2").arg(role).arg(++m_serial));
    }

    // Signs a fresh player in and gives them `partners` friends, each of whom has written once.
    QList<QJsonObject> signInWithChats(int partners)
    {
        m_me = newUser(QStringLiteral("me"));
        QList<QJsonObject> friendships;
        QJsonArray messages;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (int i = 0; i < partners; ++i) {
            const TestBackend::User partner = newUser(QStringLiteral("p"));
            const QJsonObject friendship = m_f.backend.befriend(m_me.id, partner.id);
            friendships << friendship;
            messages.append(QJsonObject{{"creator", partner.id},
                                        {"conversation", friendship.value(QLatin1String("_id"))},
                                        {"content", QStringLiteral("hi %1").arg(i)},
                                        {"date", start.addSecs(60 * i).toString(Qt::ISODateWithMs)}});
        }
        if (!messages.isEmpty())
            m_f.backend.addMessages(messages);
        m_f.signIn(m_me);
        m_f.startConnected();
        return friendships;
    }

    void loadMore()
    {
        m_clock->advance(std::chrono::milliseconds(1000));
        m_bloc->add(UserChatsLoadMoreEvent{});
    }

    const UserChatsState &state() const { return m_bloc->state(); }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.service->stop();
        m_f.clearStore();
        m_clock = std::make_shared<FakeBlocClock>();
        m_bloc = std::make_unique<UserChatsBloc>();
        m_bloc->setClock(m_clock);
    }

    void cleanup()
    {
        m_bloc.reset();
        m_f.settle();
        m_f.service->stop();
    }

    void unreadRule_data()
    {
        QTest::addColumn<bool>("byPartner");
        QTest::addColumn<ChatMessageStatus>("status");
        QTest::addColumn<bool>("unread");
        // clang-format off
        QTest::newRow("partner, sent")      << true  << ChatMessageStatus::sent      << true;
        QTest::newRow("partner, delivered") << true  << ChatMessageStatus::delivered << true;
        QTest::newRow("partner, read")      << true  << ChatMessageStatus::read      << false;
        QTest::newRow("partner, deleted")   << true  << ChatMessageStatus::deleted   << false;
        QTest::newRow("me, sent")           << false << ChatMessageStatus::sent      << false;
        QTest::newRow("me, delivered")      << false << ChatMessageStatus::delivered << false;
        QTest::newRow("me, read")           << false << ChatMessageStatus::read      << false;
        QTest::newRow("me, deleted")        << false << ChatMessageStatus::deleted   << false;
        // clang-format on
    }

    void unreadRule()
    {
        QFETCH(bool, byPartner);
        QFETCH(ChatMessageStatus, status);
        QFETCH(bool, unread);
        QCOMPARE(isUnreadChat(summary(byPartner, status)), unread);
        // Only the latest message counts: an unread one of the partner's before my reply is not.
        const QList<LocalChatSummary> chats{summary(byPartner, status), summary(false, ChatMessageStatus::sent)};
        QCOMPARE(countUnreadChats(chats), unread ? 1 : 0);
    }

    // Fewer than a page in the store after a fetch is the end of the list; the status turns
    // success only through the fetch, the chats come from the watch.
    void aShortListEndsAfterTheFirstFetch_data()
    {
        QTest::addColumn<int>("partners");
        QTest::newRow("no conversations") << 0;
        QTest::newRow("three conversations") << 3;
    }

    void aShortListEndsAfterTheFirstFetch()
    {
        QFETCH(int, partners);
        signInWithChats(partners);
        m_bloc->add(UserChatsWatchEvent{});
        loadMore();
        QTRY_COMPARE(state().status, BlocStatus::success);
        QVERIFY(state().hasReachedMax);
        QTRY_COMPARE(state().chats.size(), partners);
        QCOMPARE(state().unreadChats, partners);
        // Newest first.
        for (int i = 1; i < state().chats.size(); ++i)
            QVERIFY(state().chats.at(i - 1).message.date >= state().chats.at(i).message.date);
        const int asked = m_f.backend.requests(QStringLiteral("/messages/users")).size();
        loadMore();
        m_f.settle();
        QCOMPARE(m_f.backend.requests(QStringLiteral("/messages/users")).size(), asked);
    }

    // The partner's message read (the server's receipt names it) lowers the count with the
    // watch's next delivery, before any fetch.
    void aReadReceiptLowersTheUnreadCount()
    {
        signInWithChats(2);
        m_bloc->add(UserChatsWatchEvent{});
        loadMore();
        QTRY_COMPARE(state().unreadChats, 2);
        QTRY_COMPARE(state().chats.size(), 2);
        const QString newest = state().chats.first().message.id;
        m_f.backend.emitEvent(QStringLiteral("chat:message_recipient_update"),
                              QJsonArray{QJsonObject{{"id", newest}, {"status", 2}}});
        QTRY_COMPARE(state().unreadChats, 1);
        QCOMPARE(state().chats.first().message.status, ChatMessageStatus::read);
        QVERIFY(!isUnreadChat(state().chats.first()));
    }

    // Sign-out's reset: initial again with no chats, the count kept; the watch goes on and sets
    // chats and count, and only the next fetch turns the status to success.
    void resetKeepsTheWatchAndTheCount()
    {
        const QList<QJsonObject> friendships = signInWithChats(1);
        m_bloc->add(UserChatsWatchEvent{});
        loadMore();
        QTRY_COMPARE(state().chats.size(), 1);
        QTRY_COMPARE(state().status, BlocStatus::success);
        m_bloc->add(UserChatsResetEvent{});
        QCOMPARE(state().status, BlocStatus::initial);
        QVERIFY(state().chats.isEmpty());
        QVERIFY(!state().hasReachedMax);
        QCOMPARE(state().unreadChats, 1);

        const QJsonObject friendship = friendships.first();
        const QString user1 = friendship.value(QLatin1String("user1")).toString();
        const QString partner = user1 == m_me.id ? friendship.value(QLatin1String("user2")).toString() : user1;
        m_f.backend.addMessages(
            QJsonArray{QJsonObject{{"creator", partner},
                                   {"conversation", friendships.first().value(QLatin1String("_id"))},
                                   {"content", QStringLiteral("still there?")}}},
            true);
        QTRY_COMPARE(state().chats.size(), 1);
        QCOMPARE(state().chats.first().message.content, QStringLiteral("still there?"));
        QCOMPARE(state().status, BlocStatus::initial);
        loadMore();
        QTRY_COMPARE(state().status, BlocStatus::success);
    }

    // A fetch that fails leaves the watched chats and sets failure; the next one may succeed.
    void aFailedFetchKeepsTheWatchedChats()
    {
        signInWithChats(1);
        m_bloc->add(UserChatsWatchEvent{});
        loadMore();
        QTRY_COMPARE(state().chats.size(), 1);
        QTRY_COMPARE(state().status, BlocStatus::success);
        m_bloc->add(UserChatsResetEvent{});
        m_f.backend.failRoute(QStringLiteral("/messages/users"), 500, 1);
        loadMore();
        QTRY_COMPARE(state().status, BlocStatus::failure);
        m_f.settle();
        loadMore();
        QTRY_COMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().chats.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUserChatsBloc)
#include "test_user_chats_bloc.moc"
