// The match chat over a real store file pages back to its oldest message while the user rests at
// the top: the holder's throttle drops an ask that comes too soon after the last page, and the
// list asks again until the holder says there is nothing older.
#include "blocs/chat/messages_bloc.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/near_end_watcher.h"
#include "components/style/app_theme.h"
#include "database/store_test_util.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "repositories/repository_hub.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_list.h"
#include "support/await_task.h"
#include "support/fake_bloc_clock.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

namespace {

const QString kMe = QStringLiteral("u-me");
const QString kPeer = QStringLiteral("u-peer");
const QString kMatch = QStringLiteral("m-long");
constexpr int kStored = 230;

} // namespace

class TestChatPaging : public QObject
{
    Q_OBJECT

    storetest::TempStore m_store;
    std::unique_ptr<RepositoryHub> m_hub;

    // The conversation is complete in the store (the backend has nothing older), as after a
    // catch-up: every page comes from the file.
    void fill()
    {
        const QStringList tables{QLatin1String(UserTable::kName), QLatin1String(ChatMessageTable::kName),
                                 QLatin1String(ConversationTable::kName)};
        auto rows = [](StoreSession &session) {
            for (const QString &id : {kMe, kPeer}) {
                UserCompanion user;
                user.id = id;
                user.name = id.toUpper();
                user.username = id;
                user.thumb = QString();
                user.image = QString();
                user.lastUpdated = QDateTime::currentDateTimeUtc().addYears(1);
                user.subscriptionStatus = SubscriptionStatus::free;
                session.insert(user);
            }
            ConversationCompanion conversation;
            conversation.id = kMatch;
            conversation.hasReachedEnd = true;
            session.insert(conversation);
            const QDateTime first = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
            for (int i = 0; i < kStored; ++i) {
                ChatMessageCompanion row;
                row.id = QStringLiteral("msg-%1").arg(i, 4, 10, QLatin1Char('0'));
                row.status = ChatMessageStatus::read;
                row.content = QStringLiteral("message ") + QString::number(i);
                row.conversation = kMatch;
                row.creator = i % 3 ? kPeer : kMe;
                row.date = first.addSecs(60 * i);
                row.updatedAt = std::optional<QDateTime>();
                row.type = ChatMessageType::match;
                row.sendState = SendState::confirmed;
                session.insert(row);
            }
        };
        testkit::awaitTask(m_store.db().transaction(tables, std::move(rows)));
    }

private slots:
    void initTestCase()
    {
        applyAppTheme(*qApp);
        fill();
        m_hub = RepositoryHub::create(m_store.db(), {std::make_shared<MemorySecureStorage>(), {}});
    }

    void cleanupTestCase()
    {
        m_hub.reset();
        m_store.close();
    }

    void restingAtTheTopReachesTheOldestMessage_data()
    {
        QTest::addColumn<bool>("timeRunsPerAsk");
        // The user goes to the top as soon as each page shows, always within the holder's 100 ms
        // of the last ask, so the arrival's own ask is dropped every time; the asks that follow
        // while the list rests there bring every page.
        QTest::newRow("each arrival's ask within the throttle") << false;
        // Time runs between the asks, which come as fast as the list makes them: an ask after a
        // page was fetched and before the list shows it must not fetch that page again.
        QTest::newRow("asks between a page's fetch and its rows") << true;
    }

    void restingAtTheTopReachesTheOldestMessage()
    {
        QFETCH(bool, timeRunsPerAsk);
        auto clock = std::make_shared<FakeBlocClock>();
        MessagesBloc bloc(&m_hub->chatRepository(), &m_hub->conversationRepository());
        bloc.setClock(clock);
        QStringList cursors;
        const int observer = appLog().addObserver([&cursors](const AppLogger::Record &record) {
            if (record.message.contains(QLatin1String("Cursor: ")))
                cursors << record.message.section(QStringLiteral("Cursor: "), 1);
        });
        MatchChatView view(&bloc, kMatch, kMe);
        view.resize(420, 600);
        view.show();
        KeyedListView *list = view.list()->view();
        const auto pause = std::chrono::milliseconds(timeRunsPerAsk ? 1 : 20);
        list->nearEndWatcher()->setRepeatPauses(pause, pause * 2);
        if (timeRunsPerAsk) {
            // After the view's own handler: the next ask finds the throttle window over.
            connect(list, &KeyedListView::nearEnd, &view, [clock] { clock->advance(std::chrono::milliseconds(150)); });
        }
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_COMPARE(view.list()->model().rowCount(), 100);

        int shown = 100;
        while (!bloc.state().hasReachedMax) {
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(0);
            // Time moves on only now: the arrival's ask fell inside the throttle window.
            if (!timeRunsPerAsk)
                clock->advance(std::chrono::milliseconds(150));
            QTRY_VERIFY2(view.list()->model().rowCount() > shown || bloc.state().hasReachedMax,
                         qPrintable(QStringLiteral("stuck at %1 rows").arg(shown)));
            shown = view.list()->model().rowCount();
            QVERIFY(shown <= kStored);
        }
        QCOMPARE(view.list()->model().rowCount(), kStored);
        QVERIFY(list->nearEndWatcher()->isEndReached());
        QVERIFY(!list->nearEndWatcher()->isAskingAgain());
        appLog().removeObserver(observer);
        // The opening page, the three older ones, then the empty one: each cursor once.
        QStringList distinct = cursors;
        distinct.removeDuplicates();
        QCOMPARE(cursors, distinct);
        QCOMPARE(cursors.size(), 5);
        QCOMPARE(cursors.first(), QStringLiteral("null"));
    }
};

QTEST_MAIN(TestChatPaging)
#include "test_chat_paging.moc"
