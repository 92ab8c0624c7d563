// The friends page over the real FriendshipsBloc, its store file and the socket.io test backend:
// what the grid shows page by page, a failed page after a good one, the refresh, and a card that
// opens the chat with its friend, by mouse and keyboard.
#include "blocs/friends/friendships_bloc.h"
#include "components/lists/near_end_watcher.h"
#include "components/buttons/icon_button.h"
#include "realtime/realtime_fixture.h"
#include "screens/friends/friend_cells.h"
#include "screens/friends/friends_list.h"
#include "screens/friends/friends_panel.h"
#include "screens/friends/friendships_page.h"
#include "screens/notifications_kit.h"

#include <QAccessible>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace realtimetest;

class TestFriendsPage : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    std::shared_ptr<FriendshipsBloc> m_bloc;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<QWidget> m_window;
    int m_serial = 0;

    void signInWithFriends(int count)
    {
        const TestBackend::User me = m_f.backend.createUser(QStringLiteral("fp%1").arg(++m_serial));
        for (int i = 0; i < count; ++i) {
            const TestBackend::User friendUser
                = m_f.backend.createUser(QStringLiteral("fp%1f%2").arg(m_serial).arg(i),
                                         {{"name", QStringLiteral("Friend %1").arg(i, 2, 10, QChar(u'0'))}});
            m_f.backend.befriend(me.id, friendUser.id);
        }
        m_f.signIn(me);
    }

    // A visit of the page: made, shown in a window, left with the page when the test opens another.
    FriendshipsPage *visit(int height = 730)
    {
        m_window.reset();
        m_window = std::make_unique<QWidget>();
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->resize(1200, height);
        auto *layout = new QVBoxLayout(m_window.get());
        FriendsContext context;
        context.bloc = m_bloc;
        context.router = m_router.get();
        auto *page = new FriendshipsPage(context);
        layout->addWidget(page);
        m_window->show();
        page->panel()->list()->finishAnimations();
        return page;
    }

    void settle()
    {
        QTRY_VERIFY(!m_bloc->isLoading());
        m_f.settle();
    }

    static QString shown(FriendshipsPage *page) { return page->panel()->shown(); }
    static const FriendGridModel &cells(FriendshipsPage *page) { return page->panel()->list()->model(); }

private slots:
    void initTestCase()
    {
        notekit::setUpApplication();
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.clearStore();
        m_bloc = std::make_shared<FriendshipsBloc>();
        m_router = notekit::plainRouter();
    }

    void cleanup()
    {
        m_window.reset();
        m_bloc.reset();
        m_router.reset();
        m_f.settle();
    }

    // 20 friends with more to come: 21 cells, the last one the progress cell. The next visit
    // appends the next page, which is the last: no progress cell then.
    void pagesGrowTheGridVisitByVisit()
    {
        signInWithFriends(25);
        FriendshipsPage *page = visit();
        QCOMPARE(shown(page), QStringLiteral("progress"));
        settle();
        QCOMPARE(shown(page), QStringLiteral("grid"));
        QCOMPARE(cells(page).rowCount(), 21);
        QVERIFY(cells(page).row(20).progress);
        QVERIFY(!cells(page).row(19).progress);

        page = visit();
        settle();
        QCOMPARE(cells(page).rowCount(), 25);
        QVERIFY(!cells(page).rows().last().progress);
        QCOMPARE(m_bloc->state().page, 3);
        // The cards are named to a screen reader by name and username.
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(page->panel()->list());
        QVERIFY(grid);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Friends"));
        QVERIFY(cells(page).data(cells(page).index(0, 0), Qt::AccessibleTextRole).toString().contains(u'@'));
    }

    // A window tall enough for the whole first page: the grid does not scroll, and it brings the
    // next page by itself, with no visit or scroll of the user's.
    void aFirstPageThatFitsBringsTheNext()
    {
        signInWithFriends(25);
        FriendshipsPage *page = visit(2400);
        QTRY_COMPARE_WITH_TIMEOUT(cells(page).rowCount(), 25, 10000);
        settle();
        QVERIFY(!cells(page).rows().last().progress);
        QCOMPARE(page->panel()->list()->verticalScrollBar()->maximum(), 0);
        QVERIFY(page->panel()->list()->nearEndWatcher()->isEndReached());
    }

    // A page that fails after one that came keeps the grid, not the error text; with nothing
    // shown the error text stands alone.
    void aFailureAfterASuccessKeepsTheGrid()
    {
        signInWithFriends(21);
        FriendshipsPage *page = visit();
        settle();
        QCOMPARE(cells(page).rowCount(), 21);
        m_f.backend.failRoute(QStringLiteral("/friendship/all"), 500, 1);
        page = visit();
        settle();
        QCOMPARE(m_bloc->state().status, BlocStatus::failure);
        QCOMPARE(shown(page), QStringLiteral("grid"));
        QCOMPARE(cells(page).rowCount(), 21);

        m_bloc = std::make_shared<FriendshipsBloc>();
        m_f.clearStore();
        m_f.backend.failRoute(QStringLiteral("/friendship/all"), 500, 1);
        page = visit();
        settle();
        QCOMPARE(shown(page), QStringLiteral("error"));
        QVERIFY(page->panel()->findChild<QLabel *>(QStringLiteral("friendsError"))->isVisible());
    }

    // The refresh starts over: the progress ring until page 1 is back, then that page alone.
    void refreshShowsProgressUntilThFirstPageIsBack()
    {
        signInWithFriends(25);
        FriendshipsPage *page = visit();
        settle();
        page = visit();
        settle();
        QCOMPARE(cells(page).rowCount(), 25);
        QCOMPARE(page->refreshButton()->toolTip(), QStringLiteral("Refresh"));
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QCOMPARE(shown(page), QStringLiteral("progress"));
        settle();
        QCOMPARE(shown(page), QStringLiteral("grid"));
        QCOMPARE(cells(page).rowCount(), 21);
        QCOMPARE(m_bloc->state().page, 2);
    }

    void anEmptyListSaysSo()
    {
        signInWithFriends(0);
        FriendshipsPage *page = visit();
        settle();
        QCOMPARE(shown(page), QStringLiteral("empty"));
        QCOMPARE(page->panel()->findChild<QLabel *>(QStringLiteral("friendsEmpty"))->text(),
                 QStringLiteral("You have no friends yet"));
    }

    // A card opens the user chat with its friend: a click, or Enter on the current card.
    void aCardOpensTheChatWithItsFriend_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }

    void aCardOpensTheChatWithItsFriend()
    {
        QFETCH(bool, keyboard);
        signInWithFriends(2);
        FriendshipsPage *page = visit();
        settle();
        FriendsList *list = page->panel()->list();
        const UserData second = cells(page).row(1).user;
        const QModelIndex index = cells(page).index(1, 0);
        if (keyboard) {
            list->setFocus();
            list->setCurrentIndex(index);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }
        QTRY_COMPARE(m_router->path(), QStringLiteral("/user-chat"));
        const ChatUser opened = m_router->current()->extra.value<ChatUser>();
        QCOMPARE(opened.id, second.id);
        QCOMPARE(opened.username, second.username);
        QCOMPARE(opened.name, second.name);
    }
};

QTEST_MAIN(TestFriendsPage)
#include "test_friends_page.moc"
