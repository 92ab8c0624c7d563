// The room messages' state holder over the real store file and the socket.io test backend,
// which serves the older pages.
#include "blocs/chat/messages_bloc.h"
#include "realtime/realtime_fixture.h"
#include "support/fake_bloc_clock.h"

using namespace realtimetest;

namespace {

const QString otherMatch = QStringLiteral("m-2");

// count messages of ben in the conversation at one minute steps from start.
void addBackendMessages(TestBackend &backend, const QString &conversation, int count, const QDateTime &start,
                        const QString &prefix)
{
    QJsonArray messages;
    for (int i = 0; i < count; ++i)
        messages.append(
            QJsonObject{{QStringLiteral("id"), prefix + QString::number(i)},
                        {QStringLiteral("creator"), peer},
                        {QStringLiteral("conversation"), conversation},
                        {QStringLiteral("content"), QStringLiteral("hello ") + QString::number(i)},
                        {QStringLiteral("type"), 2},
                        {QStringLiteral("date"), start.addSecs(60 * i).toUTC().toString(Qt::ISODateWithMs)}});
    backend.addMessages(messages);
}

bool allOf(const MessagesState &state, const QString &conversation)
{
    for (const ChatMessageWithUser &row : state.messages) {
        if (row.message.conversation != conversation)
            return false;
    }
    return true;
}

} // namespace

class TestMessagesBloc : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    std::shared_ptr<FakeBlocClock> m_clock;
    std::unique_ptr<MessagesBloc> m_bloc;
    const QDateTime m_start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

    void fetch(const QString &conversation = matchId)
    {
        // Past the throttle window of the one before.
        m_clock->advance(std::chrono::milliseconds(200));
        m_bloc->add(MessagesFetchOlderEvent{conversation, ChatMessageType::match});
    }

    // Fetches and waits until its watch has delivered what the store holds.
    void fetchAndSettle(const QString &conversation = matchId)
    {
        const int requests = matchRequests(conversation).size();
        const bool ended = m_bloc->state().hasReachedMax;
        fetch(conversation);
        m_f.settle();
        if (!ended)
            QTRY_VERIFY(matchRequests(conversation).size() > requests || m_bloc->state().status != BlocStatus::initial);
        m_f.settle();
    }

    QJsonArray matchRequests(const QString &conversation)
    {
        QJsonArray found;
        for (const QJsonValue &request : m_f.backend.requests(QStringLiteral("/messages/match"))) {
            const QJsonObject query = request.toObject().value(QLatin1String("query")).toObject();
            if (query.value(QLatin1String("match")).toString() == conversation)
                found.append(query);
        }
        return found;
    }

    bool markedEnded(const QString &conversation)
    {
        const auto rows
            = rowsOf<ConversationData>(ConversationTable(), QStringLiteral("WHERE \"id\" = ?"), {conversation});
        return !rows.isEmpty() && rows.first().hasReachedEnd;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.resetBackendChat();
        m_f.backend.setConversations({{matchId, QJsonArray{me, peer}}, {otherMatch, QJsonArray{me, peer}}});
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
        m_clock = std::make_shared<FakeBlocClock>();
        m_bloc = std::make_unique<MessagesBloc>();
        m_bloc->setClock(m_clock);
    }

    void cleanup()
    {
        m_bloc.reset();
        m_f.settle();
    }

    // 120 messages at the backend: each page that brings rows raises the limit by 50 and
    // never sets the end; the empty fetch after the last page does; a reset keeps the limit.
    void pagesRaiseTheLimitAndOnlyAnEmptyPageEnds()
    {
        addBackendMessages(m_f.backend, matchId, 120, m_start, QStringLiteral("a"));
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        m_f.settle();
        QCOMPARE(m_bloc->state().limit, 50);

        struct Step {
            int limit;
            int rows;
            bool ended;
        };
        // clang-format off
        const QList<Step> steps{
            {100, 50,  false},
            {150, 100, false},
            {200, 120, false}, // the last page had rows: not the end yet
            {200, 120, true},
        };
        // clang-format on
        for (const Step &step : steps) {
            fetchAndSettle();
            QTRY_COMPARE(m_bloc->state().messages.size(), step.rows);
            QCOMPARE(m_bloc->state().limit, step.limit);
            QCOMPARE(m_bloc->state().hasReachedMax, step.ended);
            QCOMPARE(m_bloc->state().status, BlocStatus::success);
        }
        QCOMPARE(m_bloc->state().messages.first().message.id, QStringLiteral("a119"));
        QCOMPARE(m_bloc->state().messages.last().message.id, QStringLiteral("a0"));

        // At the end a fetch asks nobody.
        const int asked = matchRequests(matchId).size();
        fetchAndSettle();
        QCOMPARE(matchRequests(matchId).size(), asked);

        m_bloc->add(MessagesResetEvent{matchId});
        QVERIFY(m_bloc->state().messages.isEmpty());
        QCOMPARE(m_bloc->state().status, BlocStatus::initial);
        QCOMPARE(m_bloc->state().limit, 200);
        // The reset ended the watch: a new row changes nothing.
        storeMessage(QStringLiteral("late"), peer, m_start.addDays(1), false, matchId, ChatMessageType::match);
        m_f.settle();
        QVERIFY(m_bloc->state().messages.isEmpty());

        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        QTRY_COMPARE(m_bloc->state().messages.size(), 121);
        QCOMPARE(m_bloc->state().limit, 200);
    }

    void emptyConversationEndsAtTheFirstFetch()
    {
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        fetchAndSettle();
        QTRY_VERIFY(m_bloc->state().hasReachedMax);
        QCOMPARE(m_bloc->state().status, BlocStatus::success);
        QVERIFY(m_bloc->state().messages.isEmpty());
        QCOMPARE(m_bloc->state().toString(),
                 QStringLiteral("MessagesState { status: BlocStatus.success, hasReachedMax: true, messages: 0 }"));
    }

    // A failed fetch keeps the rows and the flags and sets failure; the next one succeeds.
    void failedFetchKeepsTheRows()
    {
        addBackendMessages(m_f.backend, matchId, 60, m_start, QStringLiteral("a"));
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        fetchAndSettle();
        QTRY_COMPARE(m_bloc->state().messages.size(), 50);
        m_f.backend.failRoute(QStringLiteral("/messages/match"), 500, 1);
        fetchAndSettle();
        QTRY_COMPARE(m_bloc->state().status, BlocStatus::failure);
        QCOMPARE(m_bloc->state().messages.size(), 50);
        QCOMPARE(m_bloc->state().limit, 100);
        fetchAndSettle();
        QTRY_COMPARE(m_bloc->state().messages.size(), 60);
        QCOMPARE(m_bloc->state().status, BlocStatus::success);
    }

    // Match A's view closes while its fetch runs and match B's opens: B is fetched (not dropped
    // as a second fetch), and A's completion neither watches A again nor sets B's flags.
    void fetchLeftRunningDoesNotTakeTheNextChat()
    {
        addBackendMessages(m_f.backend, matchId, 60, m_start, QStringLiteral("a"));
        addBackendMessages(m_f.backend, otherMatch, 5, m_start.addDays(1), QStringLiteral("b"));
        m_bloc->add(MessagesFetchOlderEvent{matchId, ChatMessageType::match});
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        m_bloc->add(MessagesResetEvent{matchId});
        m_bloc->add(MessagesFetchOlderEvent{otherMatch, ChatMessageType::match});
        m_bloc->add(MessagesWatchEvent{otherMatch, std::nullopt});

        QTRY_COMPARE(m_bloc->state().messages.size(), 5);
        m_f.settle();
        QTRY_COMPARE(m_bloc->state().status, BlocStatus::success);
        m_f.settle();
        QCOMPARE(m_bloc->state().conversation, otherMatch);
        QVERIFY(allOf(m_bloc->state(), otherMatch));
        QCOMPARE(m_bloc->state().messages.size(), 5);
        QCOMPARE(m_bloc->state().limit, 100);
        QCOMPARE(matchRequests(otherMatch).size(), 1);
    }

    // Match B's page opens over match A's: B's fetch takes no cursor from A's rows (which
    // made the backend answer nothing and B marked ended), and A's view closing afterwards
    // leaves B's state and watch alone.
    void chatOpenedOverAnotherKeepsItsOwnRows()
    {
        addBackendMessages(m_f.backend, matchId, 10, m_start, QStringLiteral("a"));
        addBackendMessages(m_f.backend, otherMatch, 5, m_start.addDays(1), QStringLiteral("b"));
        m_bloc->add(MessagesFetchOlderEvent{matchId, ChatMessageType::match});
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        QTRY_COMPARE(m_bloc->state().messages.size(), 10);

        fetch(otherMatch);
        m_bloc->add(MessagesWatchEvent{otherMatch, std::nullopt});
        QVERIFY(allOf(m_bloc->state(), otherMatch));
        m_bloc->add(MessagesResetEvent{matchId});
        QTRY_COMPARE(m_bloc->state().messages.size(), 5);
        QTRY_COMPARE(m_bloc->state().status, BlocStatus::success);
        m_f.settle();
        QCOMPARE(m_bloc->state().conversation, otherMatch);
        QVERIFY(allOf(m_bloc->state(), otherMatch));
        QVERIFY(!markedEnded(otherMatch));
        // The first ask has no cursor; a top-up after it names one of B's own rows.
        const QJsonArray asked = matchRequests(otherMatch);
        QVERIFY(!asked.isEmpty());
        QVERIFY(!asked.first().toObject().contains(QLatin1String("cursor")));
        for (const QJsonValue &query : asked)
            QVERIFY(query.toObject().value(QLatin1String("cursor")).toString(QStringLiteral("b")).startsWith(u'b'));

        // The watch of B still runs.
        storeMessage(QStringLiteral("b-new"), peer, m_start.addDays(2), false, otherMatch, ChatMessageType::match);
        QTRY_COMPARE(m_bloc->state().messages.size(), 6);
    }

    // Sign-out's reset names no conversation and always empties the state.
    void signOutResetAlwaysEmpties()
    {
        addBackendMessages(m_f.backend, matchId, 3, m_start, QStringLiteral("a"));
        m_bloc->add(MessagesFetchOlderEvent{matchId, ChatMessageType::match});
        m_bloc->add(MessagesWatchEvent{matchId, std::nullopt});
        QTRY_COMPARE(m_bloc->state().messages.size(), 3);
        m_bloc->add(MessagesResetEvent{});
        QVERIFY(m_bloc->state().messages.isEmpty());
        QVERIFY(m_bloc->state().conversation.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessagesBloc)
#include "test_messages_bloc.moc"
