/*
 * Drives a real Router under Qt Test and checks which page it shows, which location it reports and
 * what its stack holds. Pages are labels whose object name tells what was built, path parameter or
 * extra included, so one string from shownName is enough to compare. Every test function starts
 * with a new Router filled from testTable, and afterwards the router and its pending deletions are
 * cleared away. Redirects are coroutines: some answer at once, others wait on a Gate, which lets a
 * test choose the order of the answers.
 */
#include "router/router.h"
#include "router/router_error_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <stdexcept>

// Opened by the test to let one waiting redirect answer.
class Gate : public QObject
{
    Q_OBJECT

signals:
    // waitThenAnswer suspends on this signal. An emission with nobody waiting is lost, so the
    // navigation has to be started before its gate is opened.
    void opened();
};

namespace {

QWidget *labelled(const QString &name)
{
    // Made without a parent: whoever asked for the page has to take ownership of it.
    auto *page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

PageFactory page(const QString &name)
{
    // The name is captured by copy because the factory is kept in the route table and called long
    // after the argument is gone.
    return [name](const RouteState &) { return labelled(name); };
}

RouteTable testTable()
{
    RouteTable table;
    table.routes = {
        {QStringLiteral("/"), QStringLiteral("root"), page(QStringLiteral("rootPage")), {}},
        {QStringLiteral("/a"), QStringLiteral("a"), page(QStringLiteral("aPage")), {}},
        {QStringLiteral("/b"), QStringLiteral("b"), page(QStringLiteral("bPage")), {}},
        {QStringLiteral("/items/:id"),
         QStringLiteral("item"),
         [](const RouteState &state) {
             // The parameter arrives percent-decoded: /items/a%20b%2Fc gives the name "item:a
             // b/c".
             return labelled(QStringLiteral("item:") + state.pathParameter(QStringLiteral("id")));
         },
         {}},
        {QStringLiteral("/needs-extra"),
         QStringLiteral("needsExtra"),
         [](const RouteState &state) {
             // An extra of 5 gives "extra:5". With no extra, or with the string "five", the tests
             // expect the error page instead of a label.
             return labelled(QStringLiteral("extra:") + QString::number(state.extraAs<int>()));
         },
         {}},
        {QStringLiteral("/throws"),
         QString(),
         [](const RouteState &) -> QWidget * { throw std::runtime_error("boom"); },
         {}},
        {QStringLiteral("/null"), QString(), [](const RouteState &) -> QWidget * { return nullptr; }, {}},
        {QStringLiteral("/bounce"),
         QString(),
         [](const RouteState &state) {
             // Navigates from inside the factory, before this page has been returned. The router
             // has to finish showing bouncePage first and move on to /a afterwards.
             state.router->go(QStringLiteral("/a"));
             return labelled(QStringLiteral("bouncePage"));
         },
         {}},
    };
    ShellRouteDef shell;
    shell.frame = [](QStackedWidget *pages, Router &) {
        auto *frame = new QWidget;
        frame->setObjectName(QStringLiteral("frame"));
        auto *layout = new QVBoxLayout(frame);
        layout->addWidget(new QLabel(QStringLiteral("side bar"), frame));
        // The layout is already installed on the frame, so adding the stack makes it a child of
        // the frame. The shell test relies on this when it looks up shellPages with findChild on
        // the frame.
        layout->addWidget(pages);
        return frame;
    };
    // Nested paths have no leading slash and are joined to their parent's: child under /s2 is
    // reached as /s2/child, and :x as, for example, /s2/9.
    shell.routes = {
        {QStringLiteral("/s1"), QStringLiteral("s1"), page(QStringLiteral("s1Page")), {}},
        {QStringLiteral("/s2"),
         QStringLiteral("s2"),
         page(QStringLiteral("s2Page")),
         {{QStringLiteral("child"), QStringLiteral("s2child"), page(QStringLiteral("s2ChildPage")), {}},
          {QStringLiteral(":x"),
           QStringLiteral("s2x"),
           [](const RouteState &state) {
               return labelled(QStringLiteral("s2x:") + state.pathParameter(QStringLiteral("x")));
           },
           {}}}},
    };
    table.shell = std::move(shell);
    return table;
}

// Gives an empty string while no page is shown, so a test can poll it before the first navigation
// has landed.
QString shownName(Router &router)
{
    QWidget *page = router.currentPage();
    return page ? page->objectName() : QString();
}

// Both parameters are taken by value and so live in the coroutine's own frame. A reference to the
// gate would dangle once the redirect that made it had returned.
QCoro::Task<std::optional<QString>> waitThenAnswer(std::shared_ptr<Gate> gate, std::optional<QString> answer)
{
    co_await qCoro(gate.get(), &Gate::opened);
    co_return answer;
}

} // namespace

class TestRouter : public QObject
{
    Q_OBJECT

    std::unique_ptr<Router> router;

private slots:
    void init()
    {
        router = std::make_unique<Router>();
        router->setRoutes(testTable());
    }

    void cleanup()
    {
        // Does nothing when the test has already destroyed the router itself, as
        // theLatestNavigationWins does.
        router.reset();
        // Widgets released with deleteLater wait for this event. Delivering it here ends them
        // within their own test rather than during a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void pathParametersQueryAndNames()
    {
        // The encoded slash must not split the segment: were it decoded before matching, the path
        // would have three segments and miss /items/:id. The query holds x twice, and the first
        // value, 1, is the one expected.
        router->go(QStringLiteral("/items/a%20b%2Fc?x=1&y=two&x=3"));
        QCOMPARE(shownName(*router), QStringLiteral("item:a b/c"));
        const RouteState *state = router->current();
        QVERIFY(state);
        QCOMPARE(state->path, QStringLiteral("/items/a b/c"));
        QCOMPARE(state->pattern, QStringLiteral("/items/:id"));
        QCOMPARE(state->name, QStringLiteral("item"));
        QCOMPARE(state->queryParameters.value(QStringLiteral("x")), QStringLiteral("1"));
        QCOMPARE(state->queryParameters.value(QStringLiteral("y")), QStringLiteral("two"));

        // A query changes nothing of which page shows; a trailing slash neither.
        router->go(QStringLiteral("/a/?fast=true"));
        QCOMPARE(shownName(*router), QStringLiteral("aPage"));
        // path drops the query and the trailing slash, while location keeps the text exactly as it
        // was given.
        QCOMPARE(router->path(), QStringLiteral("/a"));
        QCOMPARE(router->location(), QStringLiteral("/a/?fast=true"));

        // Values are percent-encoded on the way out, the reverse of what matching does: "x y"
        // becomes x%20y.
        QCOMPARE(router->namedLocation(QStringLiteral("item"), {{QStringLiteral("id"), QStringLiteral("x y")}},
                                       {{QStringLiteral("q"), QStringLiteral("1 2")}}),
                 std::optional<QString>(QStringLiteral("/items/x%20y?q=1%202")));
        QCOMPARE(router->namedLocation(QStringLiteral("s2child")), std::optional<QString>(QStringLiteral("/s2/child")));
        QCOMPARE(router->namedLocation(QStringLiteral("item")), std::nullopt); // the id is missing
        QCOMPARE(router->namedLocation(QStringLiteral("nothing")), std::nullopt);

        // The path parameters are the third argument here, while namedLocation takes them second.
        router->goNamed(QStringLiteral("item"), {}, {{QStringLiteral("id"), QStringLiteral("7")}});
        QCOMPARE(shownName(*router), QStringLiteral("item:7"));
        router->pushNamed(QStringLiteral("s2x"), {}, {{QStringLiteral("x"), QStringLiteral("9")}});
        QCOMPARE(shownName(*router), QStringLiteral("s2x:9"));
        QVERIFY(router->canPop());

        // An unknown name still counts as a navigation: the error screen replaces the stack of two
        // pages, which is why nothing can be popped afterwards.
        router->goNamed(QStringLiteral("nothing"));
        QCOMPARE(shownName(*router), QStringLiteral("routerErrorScreen"));
        QVERIFY(!router->canPop());
    }

    void extrasAndFailingFactoriesShowTheErrorPage()
    {
        struct Case {
            const char *location;
            QVariant extra;
            QString shown;
        };
        // A missing extra, an extra of the wrong type, a throwing factory and a null page all end
        // in routerPageError. A location that matches no route shows routerErrorScreen instead, so
        // the object name tells the two failures apart.
        const std::vector<Case> cases{
            {"/needs-extra", QVariant(5), QStringLiteral("extra:5")},
            {"/needs-extra", QVariant(), QStringLiteral("routerPageError")},
            {"/needs-extra", QVariant(QStringLiteral("five")), QStringLiteral("routerPageError")},
            {"/throws", QVariant(), QStringLiteral("routerPageError")},
            {"/null", QVariant(), QStringLiteral("routerPageError")},
        };
        for (const Case &c : cases) {
            router->go(QString::fromLatin1(c.location), c.extra);
            QCOMPARE(shownName(*router), c.shown);
            // The failing page keeps its location: the user can go on from there.
            QCOMPARE(router->location(), QString::fromLatin1(c.location));
        }
        router->go(QStringLiteral("/throws"));
        auto *error = qobject_cast<RouterErrorScreen *>(router->currentPage());
        QVERIFY(error);
        // The exception's own text has to reach the details of the screen.
        QVERIFY(error->details().contains(QStringLiteral("boom")));

        // An error page of the application's own replaces the router's.
        router->setErrorPageBuilder(
            [](const QString &details, Router &) { return labelled(QStringLiteral("appError:") + details); });
        // Pushed without its extra, so the factory fails. The failed page is still a stack entry
        // above /throws and can be popped.
        router->push(QStringLiteral("/needs-extra"));
        QVERIFY(shownName(*router).startsWith(QStringLiteral("appError:")));
        QVERIFY(router->canPop());
    }

    void unknownLocationsShowTheStandardErrorScreen()
    {
        // Among these, /items lacks its id, /items/1/2 has a segment too many, "nope" has no
        // leading slash, //a has an empty segment, /A differs from /a in case alone, and
        // /s2/child/x goes deeper than the routes do.
        for (const char *location : {"/nope", "/items", "/items/1/2", "nope", "", "//a", "/A", "/s2/child/x"}) {
            // Returns to a good page first. Otherwise the error screen left by the previous
            // location could satisfy the check.
            router->go(QStringLiteral("/a"));
            router->go(QString::fromLatin1(location));
            QVERIFY2(qobject_cast<RouterErrorScreen *>(router->currentPage()), location);
            QCOMPARE(router->location(), QString::fromLatin1(location));
        }
        auto *button = router->currentPage()->findChild<QPushButton *>(QStringLiteral("routerErrorButton"));
        QVERIFY(button);
        button->click();
        QCOMPARE(shownName(*router), QStringLiteral("rootPage"));
    }

    void popAndCanPopAcrossTheShell()
    {
        // The outlet holds top-level pages and the shell's frame side by side. Shell pages sit one
        // level deeper, in the stack inside that frame.
        QStackedWidget *outlet = router->outlet();
        router->go(QStringLiteral("/a"));
        QVERIFY(!router->canPop());
        QCOMPARE(outlet->currentWidget()->objectName(), QStringLiteral("aPage"));

        router->push(QStringLiteral("/s1"));
        QVERIFY(router->canPop());
        // A QPointer turns null when its widget is destroyed, which is how the end of the frame is
        // observed below.
        QPointer<QWidget> frame = outlet->currentWidget();
        QCOMPARE(frame->objectName(), QStringLiteral("frame"));
        auto *pages = frame->findChild<QStackedWidget *>(QStringLiteral("shellPages"));
        QVERIFY(pages);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("s1Page"));

        router->push(QStringLiteral("/s2"));
        QCOMPARE(outlet->currentWidget(), frame.data());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("s2Page"));
        // Both shell pages are alive in the same frame: /s2 lies over /s1 and has not replaced it.
        QCOMPARE(pages->count(), 2);

        router->push(QStringLiteral("/b")); // a top-level page over the shell
        QCOMPARE(outlet->currentWidget()->objectName(), QStringLiteral("bPage"));
        QCOMPARE(
            router->stackLocations(),
            (QStringList{QStringLiteral("/a"), QStringLiteral("/s1"), QStringLiteral("/s2"), QStringLiteral("/b")}));

        router->pop();
        QCOMPARE(outlet->currentWidget(), frame.data());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("s2Page"));
        router->pop();
        QCOMPARE(shownName(*router), QStringLiteral("s1Page"));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("s1Page"));
        router->pop();
        QCOMPARE(outlet->currentWidget()->objectName(), QStringLiteral("aPage"));
        QVERIFY(!router->canPop());
        // The frame is released through a deferred deletion, so the event has to be delivered
        // before the pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame); // no shell page is left, so neither is its frame

        router->pop(); // nothing to pop: nothing happens
        QCOMPARE(shownName(*router), QStringLiteral("aPage"));

        // A page under a pushed one keeps its widget (and what the user typed in it).
        router->push(QStringLiteral("/s1"));
        QPointer<QWidget> s1 = router->currentPage();
        router->push(QStringLiteral("/s2/child"));
        router->pop();
        QCOMPARE(router->currentPage(), s1.data());

        // go replaces the whole stack, inside the shell too.
        router->push(QStringLiteral("/s2"));
        // The stack is /a, /s1, /s2 at this point, and all three entries have to go although the
        // new location lies in the same shell.
        router->go(QStringLiteral("/s2/child"));
        QVERIFY(!router->canPop());
        QCOMPARE(router->stackLocations(), QStringList{QStringLiteral("/s2/child")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!s1);
        // The stack is looked up again because the earlier pages pointer belonged to the first
        // frame, which is already destroyed.
        QCOMPARE(outlet->currentWidget()->findChild<QStackedWidget *>(QStringLiteral("shellPages"))->count(), 1);
    }

    void redirectRunsBeforeEveryNavigationAndIsCheckedAgain()
    {
        QStringList asked;
        // This lambda is a plain function that returns a task made by an inner coroutine lambda.
        // The inner ones capture nothing on purpose: a coroutine reads captures from its closure,
        // and here the closure is a temporary that ends with the return statement.
        router->setRedirect([&asked](const RedirectRequest &request) -> QCoro::Task<std::optional<QString>> {
            asked.append(request.path);
            if (request.path == QLatin1String("/old"))
                return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/b?from=old"); }();
            // Redirects /b only when it was reached from /old, so the plain /b?x=1 below is let
            // through.
            if (request.path == QLatin1String("/b") && request.location.contains(QLatin1String("from=old")))
                return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/a"); }();
            if (request.path == QLatin1String("/loop"))
                return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/loop-again"); }();
            if (request.path == QLatin1String("/loop-again"))
                return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/loop"); }();
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        });
        // These answers are ready without suspending, so the navigation is complete when go
        // returns and the checks need no event loop.
        router->go(QStringLiteral("/b?x=1"));
        QCOMPARE(asked, QStringList{QStringLiteral("/b")});
        QCOMPARE(shownName(*router), QStringLiteral("bPage"));

        asked.clear();
        router->push(QStringLiteral("/old"), QVariant(3));
        // One push asks three times: /old leads to /b?from=old, that leads to /a, and /a is let
        // through. The path handed to the redirect has no query.
        QCOMPARE(asked, (QStringList{QStringLiteral("/old"), QStringLiteral("/b"), QStringLiteral("/a")}));
        QCOMPARE(shownName(*router), QStringLiteral("aPage"));
        QVERIFY(!router->canPop()); // a redirect replaces the stack

        asked.clear();
        router->go(QStringLiteral("/loop"));
        // The two loop locations send each other round without end. The first location is asked
        // about once, then once more for each redirect up to the limit, and then the router gives
        // up with the error screen.
        QCOMPARE(asked.size(), Router::defaultRedirectLimit + 1);
        QCOMPARE(shownName(*router), QStringLiteral("routerErrorScreen"));

        // Pop asks nobody.
        router->go(QStringLiteral("/a"));
        router->push(QStringLiteral("/b"));
        asked.clear();
        router->pop();
        QVERIFY(asked.isEmpty());
        QCOMPARE(shownName(*router), QStringLiteral("aPage"));
    }

    void aFailingRedirectShowsTheErrorScreen()
    {
        router->setRedirect([](const RedirectRequest &) -> QCoro::Task<std::optional<QString>> {
            return []() -> QCoro::Task<std::optional<QString>> {
                throw std::runtime_error("no answer");
                // Never reached, but its presence makes the lambda a coroutine. The exception is
                // then stored in the task and surfaces when it is awaited, instead of leaving the
                // call directly.
                co_return std::nullopt;
            }();
        });
        router->go(QStringLiteral("/a"));
        QCOMPARE(shownName(*router), QStringLiteral("routerErrorScreen"));
    }

    void theLatestNavigationWins()
    {
        // Gates are stored in the order the redirect was asked, so an index names a navigation: 0
        // is the first /a, 1 is /b, 2 and 3 are the two items, 4 is the last /a.
        std::deque<std::shared_ptr<Gate>> gates;
        router->setRedirect([&gates](const RedirectRequest &) {
            auto gate = std::make_shared<Gate>();
            gates.push_back(gate);
            return waitThenAnswer(gate, std::nullopt);
        });
        router->go(QStringLiteral("/a"));
        router->go(QStringLiteral("/b"));
        QVERIFY(router->isNavigating());
        // Nothing is shown while the first answers are outstanding, not even an error page.
        QVERIFY(!router->currentPage());
        QCOMPARE(gates.size(), size_t(2));

        // The later one answers first and lands; the older one lands nowhere.
        emit gates.at(1)->opened();
        QTRY_COMPARE(shownName(*router), QStringLiteral("bPage"));
        emit gates.at(0)->opened();
        QTRY_VERIFY(!router->isNavigating());
        // Gives the outdated answer a chance to do harm before the page is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(shownName(*router), QStringLiteral("bPage"));
        QVERIFY(!router->isNavigating());
        QCOMPARE(router->stackLocations(), QStringList{QStringLiteral("/b")});

        // In the other order as well.
        router->push(QStringLiteral("/items/1"));
        router->push(QStringLiteral("/items/2"));
        // The older push answers first this time, and /b must stay because a newer push is still
        // waiting.
        emit gates.at(2)->opened();
        QCoreApplication::processEvents();
        QCOMPARE(shownName(*router), QStringLiteral("bPage"));
        emit gates.at(3)->opened();
        QTRY_COMPARE(shownName(*router), QStringLiteral("item:2"));
        // The overtaken push leaves no entry behind: /items/2 lies directly on /b.
        QCOMPARE(router->stackLocations(), (QStringList{QStringLiteral("/b"), QStringLiteral("/items/2")}));

        // A router gone before its redirect answers does nothing.
        router->go(QStringLiteral("/a"));
        // The coroutine still waits on gate 4 when the router dies. Opening the gate afterwards
        // resumes it, and it must not touch the destroyed router.
        router.reset();
        emit gates.at(4)->opened();
        QCoreApplication::processEvents();
    }

    void aPageThatNavigatesWhileBeingBuilt()
    {
        router->go(QStringLiteral("/bounce"));
        QCOMPARE(shownName(*router), QStringLiteral("bouncePage"));
        QTRY_COMPARE(shownName(*router), QStringLiteral("aPage"));
        QVERIFY(!router->canPop());
    }

    void observersSeeEveryChange()
    {
        QStringList seen;
        // Each change becomes one line, such as "push /a->/s1 shell". The first has no previous
        // location and reads "go ->/a".
        const int id = router->addObserver([&seen](const RouteChange &change) {
            seen.append(routeActionName(change.action) + QLatin1Char(' ') + change.previousLocation
                        + QStringLiteral("->") + change.location
                        + (change.inShell ? QStringLiteral(" shell") : QString()));
        });
        int signalled = 0;
        connect(router.get(), &Router::locationChanged, this, [&signalled] { ++signalled; });
        router->go(QStringLiteral("/a"));
        router->push(QStringLiteral("/s1"));
        router->push(QStringLiteral("/s2"));
        router->pop();
        router->go(QStringLiteral("/nope"));
        // The shell mark follows the location arrived at: popping from /s2 to /s1 has it, leaving
        // /s1 for /nope has not. A failed location is reported like any other.
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("go ->/a"), QStringLiteral("push /a->/s1 shell"),
                              QStringLiteral("push /s1->/s2 shell"), QStringLiteral("pop /s2->/s1 shell"),
                              QStringLiteral("go /s1->/nope")}));
        QCOMPARE(signalled, 5);
        router->removeObserver(id);
        router->go(QStringLiteral("/b"));
        // The fifth entry stays the last one although /b was opened, which shows that the observer
        // is gone.
        QCOMPARE(seen.size(), 5);
    }
};

// Creates the QApplication that the widgets need before the test functions run.
QTEST_MAIN(TestRouter)
#include "test_router.moc"
