// The road of one chat message, end to end, with the real client and store file: the test
// backend plays the server and ben, the other user.
#include "realtime_fixture.h"

#include "repositories/chat_repository.h"

#include <QUuid>

using namespace realtimetest;

class TestChatRoad : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_f.recordLocal({QStringLiteral("message")});
        m_f.startConnected();
    }

    void init()
    {
        m_f.service->setCurrentRoom(QString());
        m_f.resetBackendChat();
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
    }

    // Ana writes to ben: the bubble shows at once with the pending mark; the server's
    // confirmation gives the row its id and date; ben reads it and the row turns read.
    void sentMessage()
    {
        m_f.backend.addScriptedReader(peer, 300);
        QList<QList<ChatMessageWithUser>> bubbles;
        StreamListener<QList<ChatMessageWithUser>> listener{
            [&bubbles](QList<ChatMessageWithUser> rows) { bubbles << rows; }, [](std::exception_ptr) {}};
        const WatchStream watch = RepositoryHub::instance().chatRepository().watchRoomMessages(chat, 50, listener);
        QTRY_COMPARE(bubbles.size(), 1);
        QVERIFY(bubbles.first().isEmpty());

        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject outgoing{{QStringLiteral("id"), id},
                                   {QStringLiteral("conversation"), chat},
                                   {QStringLiteral("content"), QStringLiteral("see you at eight")},
                                   {QStringLiteral("type"), 0}};
        m_f.service->invoke(QStringLiteral("chat:new_message"), outgoing);

        // First the pending bubble under the client's id.
        QTRY_VERIFY(bubbles.size() >= 2 && !bubbles.at(1).isEmpty());
        QCOMPARE(bubbles.at(1).size(), 1);
        QCOMPARE(bubbles.at(1).first().message.id, id);
        QCOMPARE(bubbles.at(1).first().message.sendState, SendState::pending);
        QCOMPARE(bubbles.at(1).first().user.id, me);

        // Then the server's id and date, confirmed, under the client's id as its key still.
        QTRY_COMPARE(m_f.backend.backendMessages().size(), 1);
        const QJsonObject server = m_f.backend.backendMessages().first().toObject();
        const QString serverId = server.value(QLatin1String("id")).toString();
        QTRY_VERIFY(message(serverId));
        QVERIFY(!message(id));
        const ChatMessageData confirmed = *message(serverId);
        QCOMPARE(confirmed.sendState, SendState::confirmed);
        QCOMPARE(confirmed.clientId, id);
        QCOMPARE(confirmed.date.toSecsSinceEpoch(),
                 parseIsoDateTime(server.value(QLatin1String("date")).toString())->toSecsSinceEpoch());
        QCOMPARE(server.value(QLatin1String("creator")).toString(), me);
        QCOMPARE(server.value(QLatin1String("content")).toString(), QStringLiteral("see you at eight"));

        // Ben reads it: the read status comes back and changes ana's row.
        QTRY_COMPARE_WITH_TIMEOUT(message(serverId)->status, ChatMessageStatus::read, 5000);
        QTRY_VERIFY(!bubbles.last().isEmpty() && bubbles.last().first().message.status == ChatMessageStatus::read);
        QCOMPARE(messages().size(), 1);
    }

    // Ben writes to ana: the row is stored and the message re-emitted; a desktop notification
    // shows unless the conversation is open; when ana sees it, the read status goes back to ben.
    void receivedMessage_data()
    {
        QTest::addColumn<QString>("openRoom");
        QTest::addColumn<bool>("notified");
        // clang-format off
        QTest::newRow("no conversation open") << "" << true;
        QTest::newRow("that conversation open") << chat << false;
        QTest::newRow("another conversation open") << matchId << true;
        // clang-format on
    }

    void receivedMessage()
    {
        QFETCH(QString, openRoom);
        QFETCH(bool, notified);
        if (!openRoom.isEmpty())
            m_f.service->invoke(QStringLiteral("chat:join_room"), QJsonObject{{QStringLiteral("room"), openRoom}});
        QTRY_COMPARE(m_f.service->currentRoom(), openRoom);
        m_f.desktop->clear();
        m_f.localEvents.clear();

        const QJsonArray sent
            = m_f.backend.addMessages(QJsonArray{QJsonObject{{QStringLiteral("creator"), peer},
                                                             {QStringLiteral("conversation"), chat},
                                                             {QStringLiteral("content"), QStringLiteral("on my way")}}},
                                      true);
        const QString serverId = sent.first().toObject().value(QLatin1String("id")).toString();
        QTRY_VERIFY(message(serverId));
        QCOMPARE(message(serverId)->creator, peer);
        QCOMPARE(message(serverId)->sendState, SendState::confirmed);
        QTRY_COMPARE(m_f.local(QStringLiteral("message")).size(), 1);
        QCOMPARE(m_f.local(QStringLiteral("message")).first().data->value(QLatin1String("id")).toString(), serverId);
        m_f.settle();
        if (notified) {
            QTRY_COMPARE(m_f.desktop->calls, QStringList{QStringLiteral("displayRoomMessage")});
            QCOMPARE(m_f.desktop->roomMessages.first().id, serverId);
        } else {
            QCOMPARE(m_f.desktop->calls, QStringList());
        }

        m_f.service->invoke(QStringLiteral("chat:update_recipient_status"),
                            QJsonObject{{QStringLiteral("id"), serverId}, {QStringLiteral("status"), 2}});
        QTRY_COMPARE(m_f.backend.backendMessages().first().toObject().value(QLatin1String("status")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestChatRoad)
#include "test_chat_road.moc"
