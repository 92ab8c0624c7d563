// Bursts of "chat:message" from the test backend: stored in batches, in the order they came,
// each message once and each in the live query, one desktop notification per conversation
// and batch; past a tiny bound, messages are dropped, logged and fetched again by the catch-up,
// every page of it, before the listener work is over.
#include "realtime_fixture.h"

#include "database/chat_message_with_user.h"
#include "realtime/chat_ingest.h"
#include "realtime/listener_work.h"

#include <QSet>

#include <numeric>

using namespace realtimetest;

namespace {

const QString otherChat = QStringLiteral("f-ana-dan");
const QDateTime firstDate(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Message i goes to chat or otherChat by the pattern, one second after the one before.
QJsonArray burst(const QString &prefix, int count, int offsetSeconds = 0)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const QString conversation = (i % 3 == 2) ? otherChat : chat;
        list.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("%1-%2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'))},
                        {QStringLiteral("creator"), peer},
                        {QStringLiteral("conversation"), conversation},
                        {QStringLiteral("content"), QStringLiteral("line %1").arg(i)},
                        {QStringLiteral("date"), isoDateText(firstDate.addSecs(offsetSeconds + i))}});
    }
    return list;
}

QStringList idsOf(const QJsonArray &list)
{
    QStringList ids;
    for (const QJsonValue &value : list)
        ids << value.toObject().value(QLatin1String("id")).toString();
    return ids;
}

// Every stored message id, in the order the rows were written.
QStringList storedInWriteOrder()
{
    QStringList ids;
    for (const ChatMessageData &row : rowsOf<ChatMessageData>(ChatMessageTable(), QStringLiteral("ORDER BY rowid")))
        ids << row.id;
    return ids;
}

} // namespace

class TestChatIngest : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

    ChatIngest *ingest() const
    {
        return m_f.service->socket() ? m_f.service->socket()->findChild<ChatIngest *>() : nullptr;
    }

    void restart()
    {
        m_f.service->stop();
        m_f.startConnected();
        QVERIFY(ingest());
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_f.backend.setConversations({{chat, QJsonArray{me, peer}}, {otherChat, QJsonArray{me, peer}}});
        m_f.startConnected();
    }

    void init()
    {
        m_f.service->setCurrentRoom(QString());
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
    }

    void cleanup()
    {
        setChatIngestBounds(ChatIngestBounds{});
        m_f.backend.setSyncDelay(0);
    }

    void aBurstIsStoredInBatchesInOrderOnceAndNotifiedPerConversation()
    {
        QList<int> batches;
        QList<int> callsAtBatch;
        QObject scope;
        connect(ingest(), &ChatIngest::batchDone, &scope, [&](int size) {
            batches << size;
            callsAtBatch << int(m_f.desktop->roomMessages.size());
        });
        int deliveries = 0;
        QList<ChatMessageWithUser> shown;
        WatchStream stream = RepositoryHub::instance().chatRepository().watchRoomMessages(
            chat, 500,
            {[&](QList<ChatMessageWithUser> rows) {
                 ++deliveries;
                 shown = std::move(rows);
             },
             [](std::exception_ptr) { QFAIL("the live query failed"); }});
        QTRY_COMPARE(deliveries, 1);

        const QJsonArray messages = burst(QStringLiteral("b"), 300);
        m_f.backend.addMessages(messages, true);
        QTRY_COMPARE_WITH_TIMEOUT(storedInWriteOrder().size(), 300, 20000);
        QTRY_COMPARE(std::accumulate(batches.begin(), batches.end(), 0), 300);
        QCOMPARE(storedInWriteOrder(), idsOf(messages));

        // One more arrival of a stored message leaves one row for it.
        m_f.backend.emitEvent(QStringLiteral("chat:message"), QJsonArray{messages.at(5)});
        QTRY_COMPARE(std::accumulate(batches.begin(), batches.end(), 0), 301);
        QCOMPARE(storedInWriteOrder(), idsOf(messages));

        // The live query shows every message of its conversation, woken once per batch at most.
        m_f.settle();
        QStringList expected;
        for (const QJsonValue &m : messages)
            if (m.toObject().value(QLatin1String("conversation")).toString() == chat)
                expected.prepend(m.toObject().value(QLatin1String("id")).toString());
        QStringList seen;
        for (const ChatMessageWithUser &row : std::as_const(shown))
            seen << row.message.id;
        QCOMPARE(seen, expected);
        QVERIFY2(deliveries <= 1 + batches.size(),
                 qPrintable(QStringLiteral("%1 deliveries for %2 batches").arg(deliveries).arg(batches.size())));

        // Each batch showed the newest message of each of its conversations, once.
        QList<ChatMessage> expectedShown;
        int start = 0;
        for (int b = 0; b < batches.size() && start < messages.size(); ++b) {
            QHash<QString, ChatMessage> newest;
            QStringList order;
            for (int i = start; i < std::min<int>(start + batches.at(b), int(messages.size())); ++i) {
                const ChatMessage m = ChatMessage::fromJson(messages.at(i).toObject());
                if (!newest.contains(m.conversation))
                    order << m.conversation;
                newest[m.conversation] = m;
            }
            for (const QString &conversation : std::as_const(order))
                expectedShown << newest.value(conversation);
            start += batches.at(b);
        }
        expectedShown << ChatMessage::fromJson(messages.at(5).toObject());
        QCOMPARE(m_f.desktop->roomMessages.size(), expectedShown.size());
        for (int i = 0; i < expectedShown.size(); ++i)
            QCOMPARE(m_f.desktop->roomMessages.at(i).id, expectedShown.at(i).id);
        QCOMPARE(callsAtBatch.last(), int(expectedShown.size()));
        stream.cancel();
    }

    void pastATinyBoundMessagesAreDroppedLoggedAndCaughtUp()
    {
        ChatIngestBounds tiny;
        tiny.events = 3;
        tiny.batch = 2;
        setChatIngestBounds(tiny);
        restart();
        LogCapture log;
        const int syncsBefore = int(m_f.backend.requests(QStringLiteral("/messages/sync-from")).size());

        const QJsonArray messages = burst(QStringLiteral("t"), 120, 1000);
        m_f.backend.addMessages(messages, true);
        const auto storedIds = [] {
            const QStringList ids = storedInWriteOrder();
            return QSet<QString>(ids.begin(), ids.end());
        };
        const QStringList all = idsOf(messages);
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), QSet<QString>(all.begin(), all.end()), 30000);
        QCOMPARE(storedInWriteOrder().size(), 120);
        QVERIFY(log.count(AppLogger::Level::warning, QStringLiteral("SocketsService: dropped chat messages of ")) >= 1);
        QVERIFY(m_f.backend.requests(QStringLiteral("/messages/sync-from")).size() > syncsBefore);
        QVERIFY(m_f.connected());
    }

    void aCaughtUpPageThatFailsIsAskedForAgain()
    {
        ChatIngestBounds tiny;
        tiny.events = 3;
        tiny.batch = 2;
        setChatIngestBounds(tiny);
        restart();
        const QString route = QStringLiteral("/messages/sync-from");
        const int syncsBefore = int(m_f.backend.requests(route).size());
        // The first page answers late, so the page after it is the one that fails.
        m_f.backend.setSyncDelay(300);

        const QJsonArray messages = burst(QStringLiteral("p"), 150, 2000);
        m_f.backend.addMessages(messages, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.backend.requests(route).size() > syncsBefore, 20000);
        m_f.backend.failRoute(route, 500, 1);
        m_f.backend.setSyncDelay(0);

        const QStringList all = idsOf(messages);
        const auto storedIds = [] {
            const QStringList ids = storedInWriteOrder();
            return QSet<QString>(ids.begin(), ids.end());
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), QSet<QString>(all.begin(), all.end()), 30000);
        QCOMPARE(storedInWriteOrder().size(), 150);
        QVERIFY(m_f.connected());
    }

    void theListenerWorkLastsUntilTheLastDroppedMessageIsStored()
    {
        ChatIngestBounds tiny;
        tiny.events = 3;
        tiny.batch = 2;
        setChatIngestBounds(tiny);
        restart();
        m_f.backend.setSyncDelay(100);
        ListenerWork &work = ListenerWork::of(*m_f.service);
        // What the store held each time the work was over: sign-out empties the store then.
        QList<int> storedWhenIdle;
        QObject scope;
        connect(&work, &ListenerWork::idle, &scope, [&] { storedWhenIdle << int(storedInWriteOrder().size()); });

        const QJsonArray messages = burst(QStringLiteral("w"), 150, 3000);
        m_f.backend.addMessages(messages, true);
        QTRY_COMPARE_WITH_TIMEOUT(int(storedInWriteOrder().size()), 150, 30000);
        m_f.settle();
        QTRY_COMPARE(work.running(), 0);
        QVERIFY(!storedWhenIdle.isEmpty());
        QCOMPARE(storedWhenIdle.last(), 150);
    }

    void aStopEndsTheCatchUpAtItsNextPage()
    {
        ChatIngestBounds tiny;
        tiny.events = 3;
        tiny.batch = 2;
        setChatIngestBounds(tiny);
        restart();
        const QString route = QStringLiteral("/messages/sync-from");
        const int syncsBefore = int(m_f.backend.requests(route).size());
        m_f.backend.setSyncDelay(200);

        // Seven pages to catch up, each answered late.
        const QJsonArray messages = burst(QStringLiteral("s"), 330, 4000);
        m_f.backend.addMessages(messages, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.backend.requests(route).size() > syncsBefore, 20000);
        testkit::awaitTask(stopAndWaitForListeners(*m_f.service));
        const int storedAtTheStop = int(storedInWriteOrder().size());
        const int syncsAtTheStop = int(m_f.backend.requests(route).size());
        QVERIFY2(syncsAtTheStop - syncsBefore < 7, qPrintable(QString::number(syncsAtTheStop - syncsBefore)));
        QVERIFY(storedAtTheStop < 330);

        // Nothing is asked for or written once the work is over.
        QTest::qWait(600);
        QCOMPARE(int(storedInWriteOrder().size()), storedAtTheStop);
        QCOMPARE(int(m_f.backend.requests(route).size()), syncsAtTheStop);
        m_f.backend.setSyncDelay(0);
        // Emptied first, as sign-out does: a connect catches up after the newest stored row.
        m_f.clearStore();
        m_f.startConnected();
    }

    void anIngestGoneBeforeItsBatchIsWrittenIsLeftAlone()
    {
        // A stop deletes the socket and its ingest while a batch waits for its turn of the
        // loop; the waiting drain must end without touching the gone ingest or its queue.
        for (int held : {1, 3}) {
            auto *gone = new ChatIngest(std::weak_ptr<RealtimeContext>(), ChatIngestBounds{}, nullptr);
            const QJsonArray messages = burst(QStringLiteral("g"), held);
            for (const QJsonValue &message : messages)
                gone->push(ChatMessage::fromJson(message.toObject()));
            QCOMPARE(gone->held(), held);
            delete gone;
            // A while for a write the deleted ingest should never make.
            QTest::qWait(20);
        }
        QVERIFY(storedInWriteOrder().isEmpty());
    }
};

QTEST_MAIN(TestChatIngest)
#include "test_chat_ingest.moc"
