// The chat's message list and input with the real client, store file and socket.io test
// backend: read receipts, and a message typed while the connection is down.
#include "blocs/chat/messages_bloc.h"
#include "components/lists/keyed_list_view.h"
#include "components/style/app_theme.h"
#include "realtime/outgoing_messages.h"
#include "realtime/realtime_fixture.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_composer.h"
#include "screens/chat/message_list.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace realtimetest;

namespace {

ChatMessageWithUser row(const QString &id, const QString &creator, ChatMessageStatus status, int minute)
{
    ChatMessageWithUser r;
    r.message.id = id;
    r.message.creator = creator;
    r.message.status = status;
    r.message.content = QStringLiteral("text ") + id;
    r.message.conversation = chat;
    r.message.type = ChatMessageType::user;
    r.message.date = QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(60 * minute);
    r.user.id = creator;
    r.user.name = creator.toUpper();
    r.user.username = creator;
    return r;
}

} // namespace

class TestChatRealtime : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;

    QStringList receipts(int from)
    {
        QStringList ids;
        for (const QJsonValue &event : m_f.clientEvents(QStringLiteral("chat:update_recipient_status"), from)) {
            const QJsonObject data = event.toObject().value(QLatin1String("args")).toArray().first().toObject();
            // Anything but "read" shows as a wrong id.
            ids << data.value(QLatin1String("id")).toString()
                    + (data.value(QLatin1String("status")).toInt() == 2 ? QString() : QStringLiteral("?status"));
        }
        ids.sort();
        return ids;
    }

private slots:
    void initTestCase()
    {
        applyAppTheme(*qApp);
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
        m_f.startConnected();
    }

    void init()
    {
        m_f.resetBackendChat();
        m_f.clearStore();
        storeUser(me, myName);
        storeUser(peer, peerName);
    }

    // Stored status x in view: only a received row still marked sent that is in view when
    // the list settles is reported read, once.
    void readReceipts()
    {
        QList<ChatMessageWithUser> oldestFirst;
        oldestFirst << row(QStringLiteral("old-sent"), peer, ChatMessageStatus::sent, 0);
        for (int i = 0; i < 30; ++i)
            oldestFirst << row(QStringLiteral("mine-") + QString::number(i), me, ChatMessageStatus::sent, 1 + i);
        // clang-format off
        oldestFirst << row("in-view-sent", peer, ChatMessageStatus::sent, 40)
                    << row("in-view-delivered", peer, ChatMessageStatus::delivered, 41)
                    << row("in-view-read", peer, ChatMessageStatus::read, 42)
                    << row("in-view-deleted", peer, ChatMessageStatus::deleted, 43)
                    << row("in-view-own", me, ChatMessageStatus::sent, 44);
        // clang-format on
        QList<ChatMessageWithUser> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());

        const int from = m_f.backend.events().size();
        QWidget window;
        window.resize(600, 400);
        auto *list = new MessageList(MessageListKind::user, me, m_f.service.get(), &window);
        list->resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setMessages(newestFirst);
        QTRY_COMPARE(receipts(from), QStringList{QStringLiteral("in-view-sent")});

        // Scrolled to the oldest: that one now, and the one reported before not again.
        list->view()->verticalScrollBar()->setValue(0);
        QTRY_COMPARE(receipts(from), (QStringList{QStringLiteral("in-view-sent"), QStringLiteral("old-sent")}));
        list->view()->verticalScrollBar()->setValue(list->view()->verticalScrollBar()->maximum());
        // A while for a receipt that should never be sent.
        QTest::qWait(400);
        m_f.settle();
        QCOMPARE(receipts(from).size(), 2);
    }

    // Typed while the connection is down: the bubble shows at once with its clock and gets its
    // tick after the reconnect, sent exactly once.
    void messageTypedOfflineGetsItsTickAfterTheReconnect()
    {
        storeGame();
        storeMatch(matchId, QStringList{me, peer});
        const MatchData match = *matchRow();
        MessagesBloc bloc;
        QWidget window;
        window.resize(600, 500);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new MatchChatView(&bloc, matchId, me, &window);
        auto *input = new MatchChatInput(m_f.service.get(), &RepositoryHub::instance().userRepository(), match, me,
                                         nullptr, &window);
        layout->addWidget(view, 1);
        layout->addWidget(input);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(bloc.state().status != BlocStatus::initial);

        m_f.backend.refuseConnections(true);
        m_f.backend.dropTransport();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f.connected(), 10000);
        const int from = m_f.backend.events().size();

        input->composer()->setFocus();
        QTest::keyClicks(input->composer(), QStringLiteral("offline hello"));
        QTest::keyClick(input->composer(), Qt::Key_Return);
        const MessageListModel &model = view->list()->model();
        QTRY_COMPARE(model.rowCount(), 1);
        QTRY_COMPARE(input->composer()->toPlainText(), QString());
        QCOMPARE(model.row(0).item.message.sendState, SendState::pending);
        QCOMPARE(model.row(0).item.message.content, QStringLiteral("offline hello"));

        m_f.backend.refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.connected(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 1 && model.row(0).item.message.sendState == SendState::confirmed,
                                 10000);
        // A while for a second send that should never come.
        QTest::qWait(300);
        m_f.settle();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        QCOMPARE(m_f.backend.backendMessages().size(), 1);
    }

    // The bubble typed is the bubble confirmed: the row keeps its place and its key (the
    // client's id) while the store gives it the server's id and date, so the list changes it
    // in place and never removes it and adds it again.
    void bubbleKeepsItsKeyThroughTheConfirmation()
    {
        storeGame();
        storeMatch(matchId, QStringList{me, peer});
        MessagesBloc bloc;
        QWidget window;
        window.resize(600, 500);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new MatchChatView(&bloc, matchId, me, &window);
        auto *input = new MatchChatInput(m_f.service.get(), &RepositoryHub::instance().userRepository(), *matchRow(),
                                         me, nullptr, &window);
        layout->addWidget(view, 1);
        layout->addWidget(input);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(bloc.state().status != BlocStatus::initial);
        QTRY_VERIFY(m_f.connected());
        m_f.backend.holdConfirmations(true);

        const MessageListModel &model = view->list()->model();
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        input->composer()->setFocus();
        QTest::keyClicks(input->composer(), QStringLiteral("on my way"));
        QTest::keyClick(input->composer(), Qt::Key_Return);
        QTRY_COMPARE(model.rowCount(), 1);
        const QString key = model.row(0).key();
        QCOMPARE(model.row(0).item.message.id, key);
        QTRY_COMPARE(model.index(0, 0).data(MessageRowTraits::tickRole).toString(), QStringLiteral("clock"));

        m_f.backend.holdConfirmations(false);
        QTRY_COMPARE(model.index(0, 0).data(MessageRowTraits::tickRole).toString(), QStringLiteral("sent"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.row(0).key(), key);
        QVERIFY(model.row(0).item.message.id != key);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // A message the server refuses (a paste stored before the field had its limit): sent once,
    // answered with the reason, shown failed with it, not sent again on the next connect, and
    // gone once the user removes it.
    void refusedMessageShowsFailedAndIsRemoved()
    {
        storeGame();
        storeMatch(matchId, QStringList{me, peer});
        MessagesBloc bloc;
        QWidget window;
        window.resize(600, 500);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new MatchChatView(&bloc, matchId, me, &window);
        layout->addWidget(view, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(bloc.state().status != BlocStatus::initial);

        ChatMessageCompanion pasted;
        pasted.id = QStringLiteral("c-pasted");
        pasted.status = ChatMessageStatus::sent;
        pasted.content = QString(51394, u'x');
        pasted.conversation = matchId;
        pasted.creator = me;
        pasted.date = QDateTime::currentDateTimeUtc();
        pasted.type = ChatMessageType::match;
        pasted.sendState = SendState::pending;
        store(pasted);
        const int from = m_f.backend.events().size();
        const MessageListModel &model = view->list()->model();
        QTRY_COMPARE(model.rowCount(), 1);

        // The resend of a connect takes it out; the server answers with its reason.
        m_f.backend.dropTransport();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f.connected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.connected(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(message(QStringLiteral("c-pasted"))->sendState, SendState::failed, 10000);
        QCOMPARE(message(QStringLiteral("c-pasted"))->sendError, QStringLiteral("MESSAGE_TOO_LONG"));
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1);
        QTRY_COMPARE(model.index(0, 0).data(MessageRowTraits::tickRole).toString(), QStringLiteral("failed"));
        QCOMPARE(model.row(0).failure, QStringLiteral("Not sent: The message is too long"));

        // Not sent again on the next connect.
        const int second = m_f.backend.events().size();
        m_f.backend.dropTransport();
        QTRY_VERIFY_WITH_TIMEOUT(!m_f.connected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_f.connected(), 15000);
        m_f.settle();
        QCOMPARE(m_f.clientEvents(QStringLiteral("chat:message"), second).size(), 0);
        QCOMPARE(m_f.backend.backendMessages().size(), 0);

        // Removed by the user, through the list's own request.
        emit view->list()->removeFailedWanted(QStringLiteral("c-pasted"));
        QTRY_COMPARE(model.rowCount(), 0);
        QVERIFY(!message(QStringLiteral("c-pasted")));
    }

    // A server over its send rate holds a message back: it stays pending, goes again a moment
    // later and is taken then.
    void messageHeldBackForTheSendRateStaysPending()
    {
        QTRY_VERIFY(m_f.connected());
        ChatMessageCompanion early;
        early.id = QStringLiteral("c-early");
        early.status = ChatMessageStatus::sent;
        early.content = QStringLiteral("one more");
        early.conversation = chat;
        early.creator = me;
        early.date = QDateTime::currentDateTimeUtc();
        early.type = ChatMessageType::user;
        early.sendState = SendState::pending;
        store(early);
        const QString id = QStringLiteral("c-early");
        OutgoingMessages &outgoing = OutgoingMessages::of(*m_f.service->socket());

        const int from = m_f.backend.events().size();
        emit outgoing.answered(id, QStringLiteral("SEND_RATE"));
        m_f.settle();
        QCOMPARE(message(id)->sendState, SendState::pending);
        QVERIFY(!message(id)->sendError);

        QTRY_COMPARE_WITH_TIMEOUT(m_f.clientEvents(QStringLiteral("chat:message"), from).size(), 1, 5000);
        QTRY_VERIFY(!message(id));
        QCOMPARE(m_f.backend.backendMessages().size(), 1);
    }
};

QTEST_MAIN(TestChatRealtime)
#include "test_chat_realtime.moc"
