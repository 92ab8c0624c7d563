// After a reconnect: the message catch-up in pages, the match catch-up, then the resend of
// what is still pending, through the real client, store file and test backend.
#include "realtime_fixture.h"

using namespace realtimetest;

namespace {

// The newest confirmed message of the store; the backend's messages come after it.
const QDateTime confirmedAt(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);

QString isoAt(int seconds)
{
    return isoDateText(confirmedAt.addSecs(seconds));
}

QJsonArray peerMessages(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i) {
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("b-%1").arg(i, 3, 10, QLatin1Char('0'))},
                                {QStringLiteral("creator"), peer},
                                {QStringLiteral("conversation"), chat},
                                {QStringLiteral("content"), QStringLiteral("missed %1").arg(i)},
                                {QStringLiteral("date"), isoAt(i)}});
    }
    return list;
}

QJsonObject outgoing(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("conversation"), chat},
                       {QStringLiteral("content"), QStringLiteral("typed ") + id},
                       {QStringLiteral("type"), 0}};
}

qint64 at(const QJsonValue &entry)
{
    return qint64(entry.toObject().value(QLatin1String("at")).toDouble());
}

QStringList sentIds(const QJsonArray &events)
{
    QStringList ids;
    for (const QJsonValue &e : events)
        ids << e.toObject()
                   .value(QLatin1String("args"))
                   .toArray()
                   .first()
                   .toObject()
                   .value(QLatin1String("id"))
                   .toString();
    return ids;
}

} // namespace

class TestCatchUp : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

    int connections() { return int(m_f.backend.connections().size()); }

    // Drops the transport and waits for the client to be back on a new connection.
    void reconnect()
    {
        const int before = connections();
        m_f.backend.dropTransport();
        QTRY_VERIFY_WITH_TIMEOUT(connections() > before && m_f.connected(), 10000);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Long enough a pause before each reconnect for the test to act while the client is offline.
        if (!m_f.setUp(error, 300ms))
            QFAIL(qPrintable(error));
        m_f.startConnected();
    }

    void init()
    {
        m_f.clientStorage->readDelay = 0ms;
        m_f.backend.setAckRule(QStringLiteral("chat:message"), true);
        m_f.backend.refuseConnections(false);
        m_f.resetBackendChat();
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
        storeGame();
    }

    // The disconnect stores its time; a completed message catch-up clears it. With no message
    // stored there is nothing to catch up from, and the date stays for the next connect.
    void lastSyncDateAcrossAReconnect_data()
    {
        QTest::addColumn<bool>("messageStored");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("a message stored") << true << true;
        QTest::newRow("no message stored") << false << false;
    }

    void lastSyncDateAcrossAReconnect()
    {
        QFETCH(bool, messageStored);
        QFETCH(bool, cleared);
        if (messageStored)
            storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.backend.refuseConnections(true);
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        m_f.backend.dropTransport();
        QTRY_VERIFY(!m_f.connected());
        QTRY_VERIFY(m_f.lastSyncDate() != QStringLiteral("<none>") && !m_f.lastSyncDate().isEmpty());
        const QString written = m_f.lastSyncDate();
        QVERIFY2(written.endsWith(u'Z'), qPrintable(written));
        const std::optional<QDateTime> date = parseIsoDateTime(written);
        QVERIFY(date);
        QVERIFY(*date >= before && *date <= QDateTime::currentDateTimeUtc());

        const int matchSyncs = int(m_f.backend.requests(QStringLiteral("/match/sync-from")).size());
        m_f.backend.refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.connected(), 10000);
        // The match catch-up runs in both cases, after the message catch-up.
        QTRY_COMPARE(m_f.backend.requests(QStringLiteral("/match/sync-from")).size(), matchSyncs + 1);
        m_f.settle();
        QCOMPARE(m_f.lastSyncDate().isEmpty(), cleared);
        if (!cleared)
            QCOMPARE(m_f.lastSyncDate(), written);
    }

    // 120 missed messages come in pages of 50 from the newest confirmed one (a pending row
    // is newer and must not count), then the matches, then the pending row goes out again.
    void pagesThenMatchesThenResend()
    {
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        storeMessage(QStringLiteral("c-pending"), me, QDateTime::currentDateTime(), true);
        m_f.backend.holdConfirmations(true);
        m_f.backend.refuseConnections(true);
        m_f.backend.dropTransport();
        QTRY_VERIFY(!m_f.connected());
        m_f.backend.addMessages(peerMessages(120));
        m_f.backend.addSyncMatches(QJsonArray{QJsonObject{{QStringLiteral("match"), matchJson()}}});
        const int from = int(m_f.backend.events().size());
        const int syncsBefore = int(m_f.backend.requests(QStringLiteral("/messages/sync-from")).size());
        const int matchesBefore = int(m_f.backend.requests(QStringLiteral("/match/sync-from")).size());
        m_f.backend.refuseConnections(false);

        QTRY_COMPARE_WITH_TIMEOUT(m_f.lastSyncDate(), QString(), 15000);
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        int missed = 0;
        for (const ChatMessageData &row : messages())
            missed += row.id.startsWith(QStringLiteral("b-")) ? 1 : 0;
        QCOMPARE(missed, 120);
        QVERIFY(matchRow());
        QCOMPARE(matchRow()->title, QStringLiteral("Saturday squad"));

        const QJsonArray syncs = m_f.backend.requests(QStringLiteral("/messages/sync-from"));
        QCOMPARE(syncs.size() - syncsBefore, 3);
        QStringList dates;
        for (int i = syncsBefore; i < syncs.size(); ++i)
            dates << syncs.at(i)
                         .toObject()
                         .value(QLatin1String("query"))
                         .toObject()
                         .value(QLatin1String("date"))
                         .toString();
        QCOMPARE(dates, (QStringList{isoAt(0), isoAt(50), isoAt(100)}));

        const QJsonArray matchSyncs = m_f.backend.requests(QStringLiteral("/match/sync-from"));
        QCOMPARE(matchSyncs.size() - matchesBefore, 1);
        const QJsonValue resend = m_f.clientEvents(QStringLiteral("chat:message"), from).first();
        QVERIFY(at(syncs.at(syncsBefore)) <= at(matchSyncs.last()));
        QVERIFY(at(matchSyncs.last()) <= at(resend));
        QCOMPARE(sentIds({resend}), QStringList{QStringLiteral("c-pending")});
        // Not confirmed until the server confirms it (out, and acknowledged: sent).
        QTRY_COMPARE(message(QStringLiteral("c-pending"))->sendState, SendState::sent);
        // The last page may already bring the server's copy of it; either way one row is left.
        m_f.backend.holdConfirmations(false);
        QTRY_VERIFY(!message(QStringLiteral("c-pending")));
        m_f.settle();
        QCOMPARE(messages().size(), 122);
    }

    // Ben goes on writing while the client catches up: his new messages come live, newer than
    // all that was missed, and must not move the catch-up past what it has still to fetch,
    // whether they land while the connect reads its storage or while a page is on its way.
    void liveMessagesDuringTheCatchUpSkipNothing_data()
    {
        QTest::addColumn<int>("storageReadMs");
        QTest::addColumn<int>("syncDelayMs");
        QTest::newRow("while the connect reads its storage") << 600 << 0;
        QTest::newRow("while the first page is on its way") << 0 << 400;
    }

    void liveMessagesDuringTheCatchUpSkipNothing()
    {
        QFETCH(int, storageReadMs);
        QFETCH(int, syncDelayMs);
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.backend.refuseConnections(true);
        m_f.backend.dropTransport();
        QTRY_VERIFY(!m_f.connected());
        m_f.backend.addMessages(peerMessages(120));
        m_f.backend.setSyncDelay(syncDelayMs);
        m_f.clientStorage->readDelay = std::chrono::milliseconds(storageReadMs);
        m_f.backend.refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.connected(), 10000);

        const QJsonArray live = m_f.backend.addMessages(
            QJsonArray{QJsonObject{{QStringLiteral("creator"), peer},
                                   {QStringLiteral("conversation"), chat},
                                   {QStringLiteral("content"), QStringLiteral("are you there?")}}},
            true);
        const QString liveId = live.first().toObject().value(QLatin1String("id")).toString();
        QTRY_VERIFY(message(liveId));
        QTRY_COMPARE_WITH_TIMEOUT(m_f.lastSyncDate(), QString(), 15000);
        m_f.settle();
        int missed = 0;
        for (const ChatMessageData &row : messages())
            missed += row.id.startsWith(QStringLiteral("b-")) ? 1 : 0;
        QCOMPARE(missed, 120);
    }

    // A failing catch-up does not hold back what is pending: the rows go out once on that
    // connect, and the catch-up is tried again later in the same connection.
    void failingCatchUpStillResendsAndTriesAgain_data()
    {
        QTest::addColumn<QString>("route");
        // clang-format off
        QTest::newRow("messages") << "/messages/sync-from";
        QTest::newRow("matches") << "/match/sync-from";
        // clang-format on
    }

    void failingCatchUpStillResendsAndTriesAgain()
    {
        QFETCH(QString, route);
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        storeMessage(QStringLiteral("c-pending"), me, QDateTime::currentDateTime(), true);
        m_f.backend.failRoute(route, 500, 1);
        const int from = int(m_f.backend.events().size());
        const int calls = int(m_f.backend.requests(route).size());
        reconnect();
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        QCOMPARE(sentIds(m_f.clientEvents(QStringLiteral("chat:message"), from)),
                 QStringList{QStringLiteral("c-pending")});
        QTRY_VERIFY(!message(QStringLiteral("c-pending")));
        // Tried again on the reconnection schedule, and this time it goes through.
        QTRY_COMPARE(m_f.backend.requests(route).size(), calls + 2);
        QTRY_COMPARE(m_f.lastSyncDate(), QString());
        m_f.settle();
        // A later marker proves the client is live and sends: still one send of the row.
        m_f.service->invoke(QStringLiteral("user:logout"));
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("user:logout"), from).size(), 1);
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        QCOMPARE(m_f.backend.requests(route).size(), calls + 2);
    }

    // A catch-up that keeps failing is given up for this connection after a few tries; the
    // next connect tries again.
    void catchUpThatKeepsFailingIsTriedAgainOnTheNextConnect()
    {
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        const QString route = QStringLiteral("/match/sync-from");
        m_f.backend.failRoute(route, 500);
        const int calls = int(m_f.backend.requests(route).size());
        reconnect();
        QTRY_COMPARE_WITH_TIMEOUT(int(m_f.backend.requests(route).size()) - calls, 6, 15000);
        m_f.settle();
        QCOMPARE(int(m_f.backend.requests(route).size()) - calls, 6);
        m_f.backend.failRoute(route, 0);
        reconnect();
        QTRY_COMPARE(int(m_f.backend.requests(route).size()) - calls, 7);
    }

    // Typed while the service is stopped, or after its start failed: the row is stored, shown
    // pending, and goes out once with the next start's connect.
    void typedWithoutARunningServiceGoesOutOnTheNextStart_data()
    {
        QTest::addColumn<bool>("failedStart");
        QTest::newRow("stopped") << false;
        QTest::newRow("after a failed start") << true;
    }

    void typedWithoutARunningServiceGoesOutOnTheNextStart()
    {
        QFETCH(bool, failedStart);
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.service->stop();
        const QString socketsUrl = AppConfig::value(QStringLiteral("SOCKETS_URL"));
        const QString apiUrl = AppConfig::value(QStringLiteral("API_URL"));
        if (failedStart) {
            AppConfig::setValues({{QStringLiteral("API_URL"), apiUrl},
                                  {QStringLiteral("SOCKETS_URL"), QStringLiteral("ftp://nowhere")}});
            testkit::awaitTask(m_f.service->start());
            QVERIFY(!m_f.service->isRunning());
            AppConfig::setValues({{QStringLiteral("API_URL"), apiUrl}, {QStringLiteral("SOCKETS_URL"), socketsUrl}});
        }
        const int from = int(m_f.backend.events().size());
        m_f.service->invoke(QStringLiteral("chat:new_message"), outgoing(QStringLiteral("c-stopped")));
        QTRY_VERIFY(message(QStringLiteral("c-stopped")));
        QCOMPARE(message(QStringLiteral("c-stopped"))->sendState, SendState::pending);
        QCOMPARE(message(QStringLiteral("c-stopped"))->creator, me);

        m_f.startConnected();
        QTRY_VERIFY_WITH_TIMEOUT(!message(QStringLiteral("c-stopped")), 15000);
        m_f.settle();
        QCOMPARE(sentIds(m_f.clientEvents(QStringLiteral("chat:message"), from)),
                 QStringList{QStringLiteral("c-stopped")});
        QCOMPARE(m_f.backend.backendMessages().size(), 1);
    }

    // Typed while offline: the rows wait, pending, and each goes out once after the reconnect
    // and its catch-up.
    void offlineMessagesSentOnceAfterCatchUp()
    {
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.backend.refuseConnections(true);
        m_f.backend.dropTransport();
        QTRY_VERIFY(!m_f.connected());
        const int from = int(m_f.backend.events().size());
        const int syncs = int(m_f.backend.requests(QStringLiteral("/messages/sync-from")).size());
        m_f.service->invoke(QStringLiteral("chat:new_message"), outgoing(QStringLiteral("c-off-1")));
        m_f.service->invoke(QStringLiteral("chat:new_message"), outgoing(QStringLiteral("c-off-2")));
        QTRY_VERIFY(message(QStringLiteral("c-off-1")) && message(QStringLiteral("c-off-2")));
        m_f.settle();
        QCOMPARE(message(QStringLiteral("c-off-1"))->sendState, SendState::pending);
        QCOMPARE(message(QStringLiteral("c-off-2"))->sendState, SendState::pending);
        QCOMPARE(m_f.service->socket()->bufferedCount(), 0);

        m_f.backend.refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(!message(QStringLiteral("c-off-1")) && !message(QStringLiteral("c-off-2")), 15000);
        m_f.settle();
        const QJsonArray sent = m_f.clientEvents(QStringLiteral("chat:message"), from);
        QStringList ids = sentIds(sent);
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("c-off-1"), QStringLiteral("c-off-2")}));
        const QJsonArray catchUps = m_f.backend.requests(QStringLiteral("/messages/sync-from"));
        QCOMPARE(catchUps.size(), syncs + 1);
        QVERIFY(at(catchUps.last()) <= at(sent.first()));
        // One confirmed row each, under the server's ids.
        const QList<ChatMessageData> rows = messages();
        QCOMPARE(rows.size(), 3);
        for (const ChatMessageData &row : rows)
            QCOMPARE(row.sendState, SendState::confirmed);
        QCOMPARE(m_f.backend.backendMessages().size(), 2);
    }

    // The server dates messages as they come, so the resend goes oldest first (rows of one
    // second in the order they were typed): the conversation keeps the order they were typed in.
    void pendingMessagesGoOutInTheOrderTyped()
    {
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.backend.refuseConnections(true);
        m_f.backend.dropTransport();
        QTRY_VERIFY(!m_f.connected());
        const QDateTime typed = QDateTime::currentDateTime().addSecs(-60);
        storeMessage(QStringLiteral("p-b"), me, typed, true);
        storeMessage(QStringLiteral("p-a"), me, typed.addSecs(1), true);
        storeMessage(QStringLiteral("p-d"), me, typed.addSecs(1), true);
        storeMessage(QStringLiteral("p-c"), me, typed.addSecs(2), true);
        const int from = int(m_f.backend.events().size());
        m_f.backend.refuseConnections(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 4, 15000);
        QCOMPARE(
            sentIds(m_f.clientEvents(QStringLiteral("chat:message"), from)),
            (QStringList{QStringLiteral("p-b"), QStringLiteral("p-a"), QStringLiteral("p-d"), QStringLiteral("p-c")}));
    }

    // The acknowledgement of a message is lost with the connection, its confirmation held
    // back: every connect sends it once more, and the confirmations leave one row.
    void lostAcknowledgementResentOncePerConnect()
    {
        storeMessage(QStringLiteral("s-0"), peer, confirmedAt);
        m_f.backend.setAckRule(QStringLiteral("chat:message"), false);
        m_f.backend.holdConfirmations(true);
        const int from = int(m_f.backend.events().size());
        m_f.service->invoke(QStringLiteral("chat:new_message"), outgoing(QStringLiteral("c-lost")));
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);

        reconnect();
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 2);
        // The re-send went without an answer too; the next connect sends it again.
        reconnect();
        QTRY_COMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 3);
        m_f.settle();
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 3);
        QCOMPARE(sentIds(m_f.clientEvents(QStringLiteral("chat:message"), from)),
                 (QStringList{QStringLiteral("c-lost"), QStringLiteral("c-lost"), QStringLiteral("c-lost")}));

        m_f.backend.setAckRule(QStringLiteral("chat:message"), true);
        QCOMPARE(m_f.backend.holdConfirmations(false), 3);
        QTRY_VERIFY(!message(QStringLiteral("c-lost")));
        m_f.settle();
        const QJsonArray stored = m_f.backend.backendMessages();
        QCOMPARE(stored.size(), 1);
        const QString serverId = stored.first().toObject().value(QLatin1String("id")).toString();
        const QList<ChatMessageData> rows = messages();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().id, serverId);
        QCOMPARE(rows.last().sendState, SendState::confirmed);
    }
};

QTEST_GUILESS_MAIN(TestCatchUp)
#include "test_catch_up.moc"
