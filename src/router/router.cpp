/*
 * Turns a requested location into a page widget on a stack. start numbers the request, navigate
 * awaits the redirect until it has no further target, land matches the route and builds the page,
 * and place stacks it, shows it and tells the observers. A failed redirect or an unmatched
 * location goes through landError, which also ends in place. m_navigation holds the newest number,
 * so a navigation that resumes with an older one stops. The stack, the outlet and the shell frame
 * have to change together, so place and pop both finish with dropUnusedShell, showTop and
 * announce, in that order.
 */
#include "router/router.h"

#include "models/route_names.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "router/router_error_screen.h"

#include <QStackedWidget>
#include <QTimer>

namespace {

QString describe(std::exception_ptr error)
{
    return describeException(std::move(error));
}

} // namespace

QString routeActionName(RouteChange::Action action)
{
    switch (action) {
    case RouteChange::Action::go: return QStringLiteral("go");
    case RouteChange::Action::push: return QStringLiteral("push");
    case RouteChange::Action::pop: return QStringLiteral("pop");
    }
    return QString();
}

Router::Router(QObject *parent)
    : QObject(parent)
{
}

Router::~Router()
{
    // The outlet belongs to the window it was put into; one never put
    // anywhere is ours.
    if (m_outlet && !m_outlet->parent())
        delete m_outlet.data();
}

void Router::setRoutes(RouteTable table)
{
    m_table = std::move(table);
    // The matcher copies what it needs; m_table is kept for the shell frame factory, which
    // ensureShell calls later.
    m_matcher = RouteMatcher(m_table);
}

void Router::setRedirect(Redirect redirect)
{
    m_redirect = std::move(redirect);
}

void Router::setErrorPageBuilder(ErrorPageBuilder builder)
{
    m_errorPage = std::move(builder);
}

void Router::setLogRedactor(std::function<QString(const QString &location)> redactor)
{
    m_redactor = std::move(redactor);
}

QString Router::forLog(const QString &location) const
{
    return m_redactor ? m_redactor(location) : location;
}

int Router::addObserver(Observer observer)
{
    const int id = m_nextObserver++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void Router::removeObserver(int id)
{
    std::erase_if(m_observers, [id](const auto &entry) { return entry.first == id; });
}

QStackedWidget *Router::outlet()
{
    // Null on first use and again once the owning window has deleted it, so code here fetches the
    // outlet through this method each time.
    if (!m_outlet) {
        m_outlet = new QStackedWidget;
        m_outlet->setObjectName(QStringLiteral("routerOutlet"));
        // Pages of an outlet that was thrown away went with it.
        m_stack.clear();
        m_shellFrame.clear();
        m_shellPages.clear();
    }
    return m_outlet;
}

void Router::go(const QString &location, QVariant extra)
{
    start(Mode::go, location, std::move(extra));
}

void Router::push(const QString &location, QVariant extra)
{
    start(Mode::push, location, std::move(extra));
}

void Router::goNamed(const QString &name, QVariant extra, RouteParameters pathParameters, RouteParameters query)
{
    const std::optional<QString> target = namedLocation(name, pathParameters, query);
    if (!target) {
        appLog().error(QStringLiteral("Router: no route named \"") + name
                       + QStringLiteral("\" with the given parameters"));
        // Taking a number drops an older navigation that still awaits its redirect; otherwise it
        // would land over the error screen.
        ++m_navigation;
        // The bare name stands in for the location, as no path could be made from it.
        landError(Mode::go, name, QStringLiteral("No route named \"") + name + QStringLiteral("\""));
        return;
    }
    go(*target, std::move(extra));
}

void Router::pushNamed(const QString &name, QVariant extra, RouteParameters pathParameters, RouteParameters query)
{
    const std::optional<QString> target = namedLocation(name, pathParameters, query);
    if (!target) {
        appLog().error(QStringLiteral("Router: no route named \"") + name
                       + QStringLiteral("\" with the given parameters"));
        ++m_navigation;
        // As a push, the error screen lies on top of the present page, and pop returns to it.
        landError(Mode::push, name, QStringLiteral("No route named \"") + name + QStringLiteral("\""));
        return;
    }
    push(*target, std::move(extra));
}

std::optional<QString> Router::namedLocation(const QString &name, const RouteParameters &pathParameters,
                                             const RouteParameters &query) const
{
    return m_matcher.location(name, pathParameters, query);
}

void Router::start(Mode mode, QString location, QVariant extra)
{
    // The number is taken at once, even when the work is put off below, so older navigations give
    // way from here on.
    const quint64 id = ++m_navigation;
    if (m_landing) {
        // A page asked for another page while it was being built: that
        // navigation runs once this one has landed.
        QPointer<Router> self(this);
        QTimer::singleShot(0, this, [self, id, mode, location = std::move(location), extra = std::move(extra)] {
            if (self)
                spawn(self->navigate(id, mode, location, extra), QStringLiteral("Router"));
        });
        return;
    }
    spawn(navigate(id, mode, std::move(location), std::move(extra)), QStringLiteral("Router"));
}

QCoro::Task<> Router::navigate(quint64 id, Mode mode, QString location, QVariant extra)
{
    // A navigation put off to the event loop may have been overtaken before it starts.
    if (id != m_navigation)
        co_return;
    QPointer<Router> self(this);
    // With no redirect set the body does not run and the location lands as requested.
    for (int redirects = 0; m_redirect; ++redirects) {
        const ParsedLocation parsed = parseLocation(location);
        const RedirectRequest request{location, parsed.path.isEmpty() ? location : parsed.path};
        std::optional<QString> target;
        std::exception_ptr failure;
        try {
            // The copy keeps the callable alive across the await, even if setRedirect replaces
            // m_redirect in the meantime.
            const Redirect redirect = m_redirect;
            auto pending = redirect(request);
            target = co_await std::move(pending);
        } catch (...) {
            // Only stored here and handled after the next check, so an outdated navigation shows
            // no error.
            failure = std::current_exception();
        }
        // During the await the router may have been deleted or a newer navigation begun, so this
        // has to come before any member is used.
        if (!self || id != self->m_navigation)
            co_return;
        if (failure) {
            appLog().error(QStringLiteral("Router: the redirect failed for ") + forLog(location) + QStringLiteral(": ")
                           + describe(failure));
            landError(mode, location, QStringLiteral("The page could not be opened."));
            co_return;
        }
        // A target equal to the location counts as no redirect; otherwise a rule that names the
        // page already asked for would run into the limit.
        if (!target || *target == location)
            break;
        // With a limit of 5, five replacements are followed (redirects 0 to 4) and a sixth target
        // ends in the error screen.
        if (redirects >= m_redirectLimit) {
            appLog().error(QStringLiteral("Router: too many redirects from ") + forLog(location));
            landError(mode, location, QStringLiteral("Too many redirects."));
            co_return;
        }
        // A redirect replaces what was asked for; the extra belonged to the
        // page that is not shown.
        location = *target;
        // A redirected push also becomes a go, so the page it was made from leaves the stack.
        mode = Mode::go;
        extra = QVariant();
    }
    land(mode, location, std::move(extra));
}

void Router::land(Mode mode, const QString &location, QVariant extra)
{
    // Read before clearStack, after which location() is empty.
    const QString previous = this->location();
    const ParsedLocation parsed = parseLocation(location);
    const std::optional<RouteMatcher::Match> match = m_matcher.match(parsed);
    if (!match) {
        appLog().warning(QStringLiteral("Router: no route for ") + forLog(location));
        landError(mode, location, QStringLiteral("No page at ") + forLog(location));
        return;
    }
    Entry entry;
    entry.state.location = location;
    entry.state.path = parsed.path;
    entry.state.pattern = match->route->pattern;
    entry.state.name = match->route->name;
    entry.state.pathParameters = match->pathParameters;
    entry.state.queryParameters = parsed.query;
    entry.state.extra = std::move(extra);
    entry.state.router = this;
    entry.state.inShell = match->route->inShell;
    // The old pages leave before the new one is built, so a page factory run by a go finds
    // current() null.
    if (mode == Mode::go)
        clearStack();
    // place needs m_shellPages to exist. Going from one shell page to another reuses the frame,
    // because clearStack leaves it in place.
    if (entry.state.inShell)
        ensureShell();
    // While this is set, go and push to a location, and pop, wait for the event loop, so they do
    // not change the stack under the page being built. buildPage turns a failing factory into an
    // error page, so the flag is reset afterwards.
    m_landing = true;
    entry.page = buildPage(*match->route, entry.state);
    m_landing = false;
    place(mode, std::move(entry), previous);
}

void Router::landError(Mode mode, const QString &location, const QString &details)
{
    const QString previous = this->location();
    // The entry keeps an empty name and pattern and inShell false, so the screen goes into the
    // outlet itself and not into the shell frame.
    Entry entry;
    const ParsedLocation parsed = parseLocation(location);
    entry.state.location = location;
    entry.state.path = parsed.path.isEmpty() ? location : parsed.path;
    entry.state.queryParameters = parsed.query;
    entry.state.router = this;
    if (mode == Mode::go)
        clearStack();
    entry.page = notFoundScreen(location, details);
    place(mode, std::move(entry), previous);
}

void Router::place(Mode mode, Entry entry, const QString &previous)
{
    QStackedWidget *host = entry.state.inShell && m_shellPages ? m_shellPages.data() : outlet();
    // The stack widget becomes the page's parent and owner; the entry holds only a QPointer.
    host->addWidget(entry.page);
    m_stack.push_back(std::move(entry));
    // Set before the announcement, so the first observer already finds isNavigating false.
    m_settled = m_navigation;
    // The new entry must be on the stack by now: a shell page keeps the frame, while a go to a
    // plain page gives it up.
    dropUnusedShell();
    showTop();
    announce(mode == Mode::go ? RouteChange::Action::go : RouteChange::Action::push, previous);
}

QWidget *Router::buildPage(const RouteMatcher::Route &route, const RouteState &state)
{
    try {
        // A route without a factory and a factory that returns null end in the same RouteError,
        // caught just below.
        QWidget *page = route.build ? route.build(state) : nullptr;
        if (!page)
            throw RouteError("Router: the route " + route.pattern.toStdString() + " built no page");
        return page;
    } catch (...) {
        const QString details = describe(std::current_exception());
        appLog().error(QStringLiteral("Router: cannot build the page of ") + forLog(state.location)
                       + QStringLiteral(": ") + details);
        return errorPage(details);
    }
}

QWidget *Router::errorPage(const QString &details)
{
    // A builder that is unset, throws or returns null leads to the built-in screen, so buildPage
    // still has a widget to return.
    if (m_errorPage) {
        try {
            if (QWidget *page = m_errorPage(details, *this))
                return page;
        } catch (...) {
            logFailure(QStringLiteral("Router: cannot build the error page: "), std::current_exception());
        }
    }
    // The button can outlive the router, so the lambda holds a guarded pointer in place of this.
    QPointer<Router> self(this);
    auto *page = new RouterErrorScreen(QStringLiteral("Something went wrong"), details,
                                       QStringLiteral("Go to home page"), [self] {
                                           if (self)
                                               self->go(QString::fromLatin1(routes::root));
                                       });
    page->setObjectName(QStringLiteral("routerPageError"));
    return page;
}

QWidget *Router::notFoundScreen(const QString &location, const QString &details)
{
    Q_UNUSED(location);
    QPointer<Router> self(this);
    return new RouterErrorScreen(QStringLiteral("Page not found"), details, QStringLiteral("Go to home page"), [self] {
        if (self)
            self->go(QString::fromLatin1(routes::root));
    });
}

void Router::clearStack()
{
    std::vector<Entry> old;
    // m_stack is already empty while the old pages are being removed.
    old.swap(m_stack);
    for (const Entry &entry : old)
        removePage(entry);
}

void Router::removePage(const Entry &entry)
{
    // The page is null if it was deleted from outside, for example together with its window.
    if (!entry.page)
        return;
    if (auto *host = qobject_cast<QStackedWidget *>(entry.page->parentWidget()))
        host->removeWidget(entry.page);
    entry.page->hide();
    // removeWidget does not delete the page. Deletion waits for the event loop because the call
    // may come from a button on this very page.
    entry.page->deleteLater();
}

void Router::ensureShell()
{
    if (m_shellFrame)
        return;
    m_shellPages = new QStackedWidget;
    m_shellPages->setObjectName(QStringLiteral("shellPages"));
    QWidget *frame = nullptr;
    if (m_table.shell && m_table.shell->frame) {
        try {
            frame = m_table.shell->frame(m_shellPages, *this);
        } catch (...) {
            logFailure(QStringLiteral("Router: cannot build the shell frame: "), std::current_exception());
            frame = nullptr;
        }
    }
    // The frame is accepted if it is the page stack or has it somewhere among its descendants. In
    // other cases, a null or failed frame included, the page stack takes the frame's role.
    if (!frame || (frame != m_shellPages && !frame->isAncestorOf(m_shellPages))) {
        if (frame && frame != m_shellPages.data()) {
            appLog().error(
                QStringLiteral("Router: the shell frame does not hold its page stack; showing the pages alone"));
            frame->deleteLater();
        }
        frame = m_shellPages;
    }
    m_shellFrame = frame;
    outlet()->addWidget(frame);
}

void Router::dropUnusedShell()
{
    if (!m_shellFrame)
        return;
    // A shell page anywhere on the stack keeps the frame, even below a plain page, since pop may
    // come back to it.
    for (const Entry &entry : m_stack) {
        if (entry.state.inShell)
            return;
    }
    if (m_outlet)
        m_outlet->removeWidget(m_shellFrame);
    m_shellFrame->hide();
    m_shellFrame->deleteLater();
    // deleteLater has not run yet, so the pointers are cleared by hand; otherwise ensureShell
    // would reuse a frame that is about to vanish.
    m_shellFrame.clear();
    m_shellPages.clear();
}

void Router::showTop()
{
    if (m_stack.empty())
        return;
    const Entry &top = m_stack.back();
    if (!top.page)
        return;
    // A shell page takes two switches: the inner stack to the page and the outlet to the frame
    // around it.
    if (top.state.inShell && m_shellFrame && m_shellPages) {
        m_shellPages->setCurrentWidget(top.page);
        outlet()->setCurrentWidget(m_shellFrame);
    } else {
        outlet()->setCurrentWidget(top.page);
    }
}

void Router::pop()
{
    if (m_landing) {
        QPointer<Router> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->pop();
        });
        return;
    }
    if (!canPop()) {
        appLog().debug(QStringLiteral("Router: nothing to pop"));
        return;
    }
    const QString previous = location();
    // A copy, because pop_back destroys the stack's entry and removePage still needs the page.
    const Entry top = m_stack.back();
    m_stack.pop_back();
    removePage(top);
    dropUnusedShell();
    showTop();
    announce(RouteChange::Action::pop, previous);
}

void Router::announce(RouteChange::Action action, const QString &previous)
{
    RouteChange change;
    change.action = action;
    change.previousLocation = previous;
    // current() points into m_stack, so its fields are copied before observers run, as they may
    // navigate and change the stack.
    if (const RouteState *state = current()) {
        change.location = state->location;
        change.name = state->name;
        change.inShell = state->inShell;
    }
    // Looping over a copy lets an observer add or remove observers; one removed during this round
    // is still called in it.
    const auto observers = m_observers;
    for (const auto &[id, observer] : observers) {
        try {
            observer(change);
        } catch (...) {
            logFailure(QStringLiteral("Router: an observer failed: "), std::current_exception());
        }
    }
    // Carries the location captured above, even if an observer has moved on since.
    emit locationChanged(change.location);
}

QString Router::location() const
{
    return m_stack.empty() ? QString() : m_stack.back().state.location;
}

QString Router::path() const
{
    return m_stack.empty() ? QString() : m_stack.back().state.path;
}

const RouteState *Router::current() const
{
    // The pointer leads into m_stack and holds only until the stack next changes.
    return m_stack.empty() ? nullptr : &m_stack.back().state;
}

QWidget *Router::currentPage() const
{
    // Also null when the top page was deleted from outside while its entry remains.
    return m_stack.empty() ? nullptr : m_stack.back().page.data();
}

QStringList Router::stackLocations() const
{
    QStringList locations;
    // Error screens are listed too, under the location or route name that was asked for.
    for (const Entry &entry : m_stack)
        locations.append(entry.state.location);
    return locations;
}
