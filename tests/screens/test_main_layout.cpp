/*
 * Checks the frame around the pages: side bar, top bar, content padding and logout, and the
 * separate error page. Most tests build a Shell, in which the router decides the path, the active
 * item, the back arrow and the padding, while the profile decides whether the frame is shown at
 * all. The tests call go before they read shell.layout. Animations are ended by hand and sign-out
 * is held at a gate, so both the middle and the end state can be checked without waiting on a
 * clock. The rule tests run small functions and widgets over tables of rows.
 */
#include "shell_kit.h"

#include "screens/layout/back_button.h"
#include "screens/layout/chat_nav_item.h"
#include "screens/layout/error_page.h"
#include "screens/layout/logout_row.h"
#include "screens/layout/side_bar.h"
#include "screens/layout/side_bar_user_tile.h"
#include "screens/layout/top_bar.h"
#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "components/navigation/side_nav_item.h"

#include <QEnterEvent>
#include <QPlainTextEdit>
#include <QTest>

using namespace shellkit;

namespace {

// Delivers the hover event straight to the widget, so the tests do not depend on where the real
// pointer is. sendEvent returns after the event is handled, which is why it may live on the stack.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(widget, &event);
}

// A leave event carries no position, so a plain QEvent of that type is enough.
void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Reads the widget's own hidden flag. isVisible() would also need every ancestor to be on screen,
// and would mix the window's state into the check.
bool shown(QWidget *widget)
{
    return !widget->isHidden();
}

} // namespace

// Has no members: each test builds its own Shell or widget, so nothing carries over from one test
// to the next.
class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void badgeRule_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        // clang-format off
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("nine") << 9 << "9";
        // The first count that no longer gets its own number: 9 shows "9", while 10 and 250 both
        // show "9+".
        QTest::newRow("ten") << 10 << "9+";
        QTest::newRow("many") << 250 << "9+";
        // A count below zero is treated like none, so the badge is empty rather than "-3".
        QTest::newRow("a negative count") << -3 << "";
        // clang-format on
    }

    void badgeRule()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        // Tests the bare function first, then the side bar that shows its result, so a failure
        // tells which of the two is wrong.
        QCOMPARE(chatBadgeText(unread), badge);
        SideBar bar;
        bar.setUnreadChats(unread);
        QCOMPARE(bar.chatItem()->badgeText(), badge);
        // The count belongs to the badge and not to the label: with 250 unread, the label stays
        // "Chat" and the accessible name is "Chat (9+)".
        QCOMPARE(bar.chatItem()->label(), QStringLiteral("Chat"));
        // A screen reader hears the bubble's count with the name.
        QCOMPARE(bar.chatItem()->accessibleName(),
                 badge.isEmpty() ? QStringLiteral("Chat") : QStringLiteral("Chat (") + badge + QLatin1Char(')'));
    }

    void contentPaddingRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("padding");
        // clang-format off
        QTest::newRow("chat") << "/chat" << 0;
        // Chat matches as a whole path, so anything below it gets the normal padding of 16.
        QTest::newRow("below chat") << "/chat/x" << 16;
        QTest::newRow("a match") << "/match/m1" << 0;
        // A match page needs an id after the slash: "/match/m1" gives 0, "/match" gives 16.
        QTest::newRow("match without id") << "/match" << 16;
        QTest::newRow("user chat") << "/user-chat" << 0;
        QTest::newRow("a user profile") << "/user/u1" << 0;
        // The same rule holds for users: "/user/u1" gives 0 and "/user" gives 16, while
        // "/user-chat" is a page of its own with 0.
        QTest::newRow("users without id") << "/user" << 16;
        QTest::newRow("new match") << "/new" << 0;
        QTest::newRow("new match form") << "/new/match" << 0;
        // Guards against a plain prefix test: "/matches" begins with "/match" but is a different
        // page and keeps its 16.
        QTest::newRow("matches") << "/matches" << 16;
        QTest::newRow("home") << "/home-user" << 16;
        QTest::newRow("settings") << "/settings" << 16;
        QTest::newRow("edit profile") << "/settings/edit-profile" << 16;
        QTest::newRow("room") << "/room" << 16;
        // clang-format on
    }

    void contentPaddingRule()
    {
        QFETCH(QString, path);
        QFETCH(int, padding);
        QCOMPARE(contentPadding(path), padding);
    }

    void paddingFollowsTheShownPage()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCOMPARE(shell.layout->padding(), 16);
        // The query must not take part in the rule: "/chat?user=u1" has to count as "/chat", or
        // the padding would be 16.
        shell.router->push(QStringLiteral("/chat?user=u1"));
        QCOMPARE(shell.layout->padding(), 0);
        shell.router->push(QStringLiteral("/match/m1"));
        QCOMPARE(shell.layout->padding(), 0);
        // Two pops undo the two pushes, from the match over the chat back to "/home-user", and the
        // padding has to follow on the way back as well.
        shell.router->pop();
        shell.router->pop();
        QCOMPARE(shell.layout->padding(), 16);
    }

    void pageAloneUntilTheProfileIsLoaded()
    {
        Shell shell;
        // No signIn here, so the layout has a page but no profile yet.
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        QVERIFY(shell.layout);
        QVERIFY(!shell.layout->framed());
        QVERIFY(!shell.layout->sideBarFrame()->isVisible());
        QVERIFY(!shell.layout->topBar()->isVisible());
        QCOMPARE(shell.layout->content()->geometry(), QRect(0, 0, 1280, 800));
        // The path rule alone would give 16 for "/home-user"; without the frame the padding is 0
        // whatever the path.
        QCOMPARE(shell.layout->padding(), 0);

        shell.signIn();
        QVERIFY(shell.layout->framed());
        QVERIFY(shell.layout->sideBarFrame()->isVisible());
        QVERIFY(shell.layout->topBar()->isVisible());
        // The collapsed side bar takes 80 of the 1280 pixels, which leaves 1200 for the content.
        QCOMPARE(shell.layout->content()->geometry(), QRect(80, 0, 1200, 800));
        QCOMPARE(shell.layout->sideBarFrame()->geometry(), QRect(0, 0, 80, 800));
        QCOMPARE(shell.layout->sideBar()->userTile()->name(), QStringLiteral("Ana Torres"));
        QCOMPARE(shell.layout->sideBar()->userTile()->availabilityText(), QStringLiteral("Available"));
        QCOMPARE(shell.layout->padding(), 16);

        // Sign-out empties the profile: the page is alone again.
        shell.profile->add(UserProfileResetEvent{});
        QVERIFY(!shell.layout->framed());
        QVERIFY(!shell.layout->sideBarFrame()->isVisible());
        QCOMPARE(shell.layout->content()->geometry(), QRect(0, 0, 1280, 800));
    }

    // A profile that cannot be read still leaves the frame, so the other pages and the logout
    // row stay in reach; the tile says what went wrong. A later profile replaces it.
    void aFailedProfileReadStillShowsTheFrameWithTheError()
    {
        Shell shell;
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        // Sent while no profile was ever loaded. That is what makes the tile show the error; the
        // same event after signIn below leaves the name alone.
        shell.profile->add(UserProfileLoadFailedEvent{});
        QVERIFY(shell.layout->framed());
        QVERIFY(shell.layout->sideBarFrame()->isVisible());
        QVERIFY(shell.layout->topBar()->isVisible());
        QVERIFY(shell.layout->sideBar()->logoutRow()->isVisible());
        QCOMPARE(shell.layout->sideBar()->userTile()->name(), QStringLiteral("Network error"));

        shell.signIn();
        QCOMPARE(shell.layout->sideBar()->userTile()->name(), QStringLiteral("Ana Torres"));
        // A refresh that fails keeps the profile shown.
        shell.profile->add(UserProfileLoadFailedEvent{});
        QCOMPARE(shell.layout->sideBar()->userTile()->name(), QStringLiteral("Ana Torres"));
    }

    void expandsOnHoverAndCollapsesOnLeave()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        SideBarFrame *frame = shell.layout->sideBarFrame();
        SideBar *bar = frame->bar();
        QWidget *shadow = shell.layout->findChild<QWidget *>(QStringLiteral("sideBarShadow"));
        QVERIFY(shadow);
        QCOMPARE(frame->width(), 80);
        QVERIFY(!bar->expanded());
        QVERIFY(!shown(shadow));

        // The event goes to the frame, not to the bar inside it, because the frame owns the hover
        // state and the width animation.
        enter(frame);
        QVERIFY(frame->hovered());
        QVERIFY(frame->animating());
        // The target is set as soon as the animation starts, while the width still has to grow
        // from 80 to 250. The shadow does not wait for the end either.
        QCOMPARE(frame->targetWidth(), 250);
        QVERIFY(shown(shadow));
        // Jumps to the final width, so the checks below do not depend on timing.
        frame->finishAnimation();
        QCOMPARE(frame->width(), 250);
        QCOMPARE(bar->width(), 250);
        // Expansion follows the width: 250 is past the limit of 160 checked in
        // labelsSwitchOncePast160, and the items, the tile and the logout row switch with the bar.
        QVERIFY(bar->expanded());
        for (SideNavItem *item : bar->items())
            QVERIFY(item->expanded());
        QVERIFY(bar->userTile()->expanded());
        QVERIFY(bar->logoutRow()->expanded());
        // The bar lies over the content, which stays where it was.
        QCOMPARE(shell.layout->content()->geometry(), QRect(80, 0, 1200, 800));
        // The shadow begins where the expanded bar ends.
        QCOMPARE(shadow->geometry().left(), 250);

        leave(frame);
        QVERIFY(!frame->hovered());
        // Hidden at the start of the collapse, before the width has gone back to 80.
        QVERIFY(!shown(shadow));
        frame->finishAnimation();
        QCOMPARE(frame->width(), 80);
        QVERIFY(!bar->expanded());
        for (SideNavItem *item : bar->items())
            QVERIFY(!item->expanded());
        QVERIFY(!bar->logoutRow()->expanded());
    }

    void labelsSwitchOncePast160_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("collapsed") << 80 << false;
        // The limit itself still counts as collapsed: 160 shows no labels, 161 does.
        QTest::newRow("at the threshold") << 160 << false;
        QTest::newRow("just past it") << 161 << true;
        QTest::newRow("expanded") << 250 << true;
    }

    void labelsSwitchOncePast160()
    {
        QFETCH(int, width);
        QFETCH(bool, expanded);
        SideBar bar;
        QVERIFY(!bar.expanded());
        // Lets the bar count as shown without opening a window. Qt holds back the resize event of
        // a hidden widget until it is shown, so show() comes before resize() for the new width to
        // take effect at once.
        bar.setAttribute(Qt::WA_DontShowOnScreen);
        bar.show();
        bar.resize(width, 800);
        QCOMPARE(bar.expanded(), expanded);
        QCOMPARE(bar.chatItem()->expanded(), expanded);
    }

    void navigationItemsPushAndFollowTheLocation()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        SideBar *bar = shell.layout->sideBar();
        auto *home = bar->findChild<SideNavItem *>(QStringLiteral("sideNavHome"));
        auto *matches = bar->findChild<SideNavItem *>(QStringLiteral("sideNavMatches"));
        QVERIFY(home->active());
        QVERIFY(!matches->active());
        QTest::mouseClick(matches, Qt::LeftButton);
        // A click pushes, so the earlier page stays beneath and the back arrow can return to it.
        QCOMPARE(shell.router->stackLocations(), (QStringList{"/home-user", "/matches"}));
        QVERIFY(matches->active());
        QVERIFY(!home->active());
        // The item of the shown page pushes no second copy.
        QTest::mouseClick(matches, Qt::LeftButton);
        QCOMPARE(shell.router->stackLocations().size(), 2);

        // The explicit point lies inside the collapsed bar, which is 80 wide.
        QTest::mouseClick(bar->userTile(), Qt::LeftButton, {}, QPoint(40, 32));
        QCOMPARE(shell.router->path(), QStringLiteral("/settings/edit-profile"));
        // Settings is active for a page below it too, here "/settings/edit-profile".
        QVERIFY(bar->findChild<SideNavItem *>(QStringLiteral("sideNavSettings"))->active());
    }

    void sideBarTabOrderFollowsItsLayout()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        SideBar *bar = shell.layout->sideBar();
        // The Tab stops inside the side bar, in focus-chain order.
        QStringList stops;
        // The focus chain is a ring through the whole window, so the walk begins at the user tile
        // and ends when it comes back to it. The cap of 200 stops it if that does not happen.
        QWidget *at = bar->userTile();
        for (int i = 0; i < 200 && at; ++i) {
            // Keeps what Tab can really reach inside the bar: visible descendants with a Tab focus
            // policy, each object name once.
            if (bar->isAncestorOf(at) && at->isVisible() && (at->focusPolicy() & Qt::TabFocus)
                && !stops.contains(at->objectName()))
                stops << at->objectName();
            at = at->nextInFocusChain();
            if (at == bar->userTile())
                break;
        }
        const QStringList items{"sideNavHome", "sideNavNewMatch", "sideNavMatches", "sideNavChat", "sideNavSettings"};
        // The five items plus at least one more stop, the logout row, which has to be last.
        QVERIFY2(stops.size() >= items.size() + 1, qPrintable(stops.join(u' ')));
        const qsizetype home = stops.indexOf(QStringLiteral("sideNavHome"));
        QCOMPARE(stops.mid(home, items.size()), items);
        QCOMPARE(stops.last(), bar->findChild<LogoutRow *>()->objectName());
        QVERIFY(home >= 0 && home <= 1); // after the user tile at most
    }

    void escapeGoesBackWhenThereIsAnArrow()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        // A page reached by go has nothing beneath it, so Escape leaves the path as it was. After
        // the push below, the arrow is there and the same key pops.
        QTest::keyClick(shell.router->currentPage(), Qt::Key_Escape);
        QCOMPARE(shell.router->path(), QStringLiteral("/home-user"));
        shell.router->push(QStringLiteral("/matches"));
        QVERIFY(!shell.layout->topBar()->backButton()->isHidden());
        QTest::keyClick(shell.router->currentPage(), Qt::Key_Escape);
        QCOMPARE(shell.router->path(), QStringLiteral("/home-user"));
    }

    void backButtonWhenTheRouterCanPop()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        QCoreApplication::processEvents();
        // One button is hidden and shown as the stack changes, so this pointer stays good through
        // the whole test.
        BackButton *back = shell.layout->topBar()->backButton();
        QVERIFY(back->isHidden());
        QCOMPARE(back->text(), QStringLiteral("Back"));

        QTest::mouseClick(shell.layout->sideBar()->chatItem(), Qt::LeftButton);
        QCOMPARE(shell.router->path(), QStringLiteral("/chat"));
        QVERIFY(!back->isHidden());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(shell.router->path(), QStringLiteral("/home-user"));
        QVERIFY(back->isHidden());

        // A page reached by go has nothing to pop to.
        shell.router->push(QStringLiteral("/matches"));
        QVERIFY(!back->isHidden());
        // go replaces the stack instead of adding to it, so the arrow disappears although two
        // pages were open before.
        shell.router->go(QStringLiteral("/settings"));
        QVERIFY(back->isHidden());
    }

    void mouseBackButtonPops()
    {
        Shell shell;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        shell.router->push(QStringLiteral("/settings/edit-profile"));
        QWidget *page = shell.router->currentPage();
        // The click lands on the page itself, so the shell has to notice the button there. Later
        // clicks ask for currentPage() again, because the popped page may no longer exist.
        QTest::mouseClick(page, Qt::BackButton);
        QCOMPARE(shell.router->path(), QStringLiteral("/home-user"));
        // Nothing to pop: nothing happens.
        QTest::mouseClick(shell.router->currentPage(), Qt::BackButton);
        QCOMPARE(shell.router->path(), QStringLiteral("/home-user"));
        // Another button pops nothing either.
        shell.router->push(QStringLiteral("/matches"));
        QTest::mouseClick(shell.router->currentPage(), Qt::LeftButton);
        QTest::mouseClick(shell.router->currentPage(), Qt::ForwardButton);
        QCOMPARE(shell.router->path(), QStringLiteral("/matches"));
    }

    void logoutRowSignsOutThenGoesToTheRoot_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("signed out") << false;
        QTest::newRow("a step failed") << true;
    }

    void logoutRowSignsOutThenGoesToTheRoot()
    {
        QFETCH(bool, fails);
        Shell shell;
        // Both rows expect the same outcome: a failed step must not keep the user on a signed-in
        // page.
        shell.signOutFails = fails;
        shell.signIn();
        shell.router->go(QStringLiteral("/home-user"));
        shell.router->push(QStringLiteral("/matches"));
        QCoreApplication::processEvents();
        LogoutRow *row = shell.layout->sideBar()->logoutRow();
        QCOMPARE(row->accessibleName(), QStringLiteral("Logout"));
        QTest::mouseClick(row, Qt::LeftButton);
        // The counter rises within the click, while the sign-out itself is held at the gate.
        QCOMPARE(*shell.signOuts, 1);
        QVERIFY(shell.layout->loggingOut());
        // Still signing out: the page stays, and a second click starts nothing.
        QCOMPARE(shell.router->path(), QStringLiteral("/matches"));
        QTest::mouseClick(row, Qt::LeftButton);
        // Still 1: loggingOut() is true until the gate opens, and a second click in that time must
        // not start another sign-out.
        QCOMPARE(*shell.signOuts, 1);

        // The rest of the sign-out runs inside this call, so the path can be read right after it.
        shell.signOutGate->release();
        QCOMPARE(shell.router->path(), QStringLiteral("/"));
        // The root is reached by go and not by push, so no page from the old session is left
        // beneath it.
        QCOMPARE(shell.router->stackLocations(), QStringList{QStringLiteral("/")});
    }

    void errorPage()
    {
        // Declared before the page, because the callback holds a reference to it.
        int reloads = 0;
        ErrorPage page(QStringLiteral("RouteError: /user-chat needs an extra"), [&reloads] { ++reloads; });
        page.resize(1280, 800);
        QCOMPARE(page.title(), QStringLiteral("UNKNOWN ERROR"));
        QCOMPARE(page.message(),
                 QStringLiteral("Something went wrong while rendering the UI. Please try reloading the app."));
        QCOMPARE(page.reloadButton()->label(), QStringLiteral("Reload"));
        QVERIFY(!page.reloadButton()->loading());
        // The error text starts folded away. The user sees the fixed message, and the text given
        // to the constructor appears only in the details.
        QVERIFY(!page.detailsShown());
        QTest::mouseClick(page.detailsToggle(), Qt::LeftButton);
        QVERIFY(page.detailsShown());
        auto *details = page.findChild<QPlainTextEdit *>(QStringLiteral("errorPageDetails"));
        QCOMPARE(details->toPlainText(), QStringLiteral("RouteError: /user-chat needs an extra"));
        QCOMPARE(details->height(), 200);
        QVERIFY(details->isReadOnly());
        QTest::mouseClick(page.detailsToggle(), Qt::LeftButton);
        QVERIFY(!page.detailsShown());
        page.reloadButton()->click();
        // Folding the details out and in does not reload; the count comes from the one press of
        // the button.
        QCOMPARE(reloads, 1);
    }
};

QTEST_MAIN(TestMainLayout)
#include "test_main_layout.moc"
