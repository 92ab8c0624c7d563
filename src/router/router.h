#pragma once

#include "router/route.h"
#include "router/route_matcher.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QStackedWidget;

// One change of the shown page, as observers see it.
struct RouteChange {
    enum class Action { go, push, pop };
    Action action = Action::go;
    QString location; // shown now
    QString previousLocation; // shown before; empty on the first navigation
    QString name; // the shown route's name, or empty
    bool inShell = false; // shown inside the shell frame
};

QString routeActionName(RouteChange::Action action);

// What the redirect is asked about.
struct RedirectRequest {
    QString location; // as requested, with its query
    QString path; // without the query
};

// Maps locations to pages and keeps the stack of shown pages. Pages of the
// shell route live in a page stack of their own inside the shell frame; the
// frame exists while any of them is on the stack.
//
// Every go or push first runs the asynchronous redirect; only one navigation
// is under way at a time: a newer one makes the older one land nowhere. A
// redirected location is checked again, up to a limit. A location that
// matches no route shows the standard error screen; a page whose factory
// fails shows the error page in its place. UI thread only.
class Router : public QObject
{
    Q_OBJECT

public:
    // The location to go to instead, or none to proceed.
    using Redirect = std::function<QCoro::Task<std::optional<QString>>(const RedirectRequest &request)>;
    // Builds the page shown in place of a page whose factory failed.
    using ErrorPageBuilder = std::function<QWidget *(const QString &details, Router &router)>;
    using Observer = std::function<void(const RouteChange &change)>;

    static constexpr int defaultRedirectLimit = 5;

    explicit Router(QObject *parent = nullptr);
    ~Router() override;

    void setRoutes(RouteTable table);
    void setRedirect(Redirect redirect);
    void setRedirectLimit(int limit) { m_redirectLimit = limit; }
    void setErrorPageBuilder(ErrorPageBuilder builder);
    // Turns a location into what the log may show (secrets in it replaced);
    // unset, locations are logged as they are.
    void setLogRedactor(std::function<QString(const QString &location)> redactor);
    QString forLog(const QString &location) const;
    // Returns an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Where the pages are shown; created on first use. Put it into a window
    // (which then owns it).
    QStackedWidget *outlet();

    // Replaces the whole stack with the location's page.
    void go(const QString &location, QVariant extra = {});
    // Shows the location's page on top of the current one; pop comes back.
    void push(const QString &location, QVariant extra = {});
    // The same by route name. An unknown name or a missing parameter is
    // logged and shows the error screen.
    void goNamed(const QString &name, QVariant extra = {}, RouteParameters pathParameters = {},
                 RouteParameters query = {});
    void pushNamed(const QString &name, QVariant extra = {}, RouteParameters pathParameters = {},
                   RouteParameters query = {});
    std::optional<QString> namedLocation(const QString &name, const RouteParameters &pathParameters = {},
                                         const RouteParameters &query = {}) const;

    bool canPop() const { return m_stack.size() > 1; }
    // Removes the top page; does nothing when there is nothing to pop to.
    void pop();

    // The shown location, with its query; empty before the first navigation.
    QString location() const;
    // The shown location without its query.
    QString path() const;
    // The state of the shown page, or null before the first navigation.
    const RouteState *current() const;
    QWidget *currentPage() const;
    // Locations on the stack, bottom first.
    QStringList stackLocations() const;
    // True while a navigation waits for its redirect.
    bool isNavigating() const { return m_settled != m_navigation; }
    // The routes, flattened to full paths.
    const RouteMatcher &routes() const { return m_matcher; }

signals:
    // After every go, push and pop that changed the stack.
    void locationChanged(const QString &location);

private:
    enum class Mode { go, push };
    struct Entry {
        RouteState state;
        QPointer<QWidget> page;
    };

    void start(Mode mode, QString location, QVariant extra);
    QCoro::Task<> navigate(quint64 id, Mode mode, QString location, QVariant extra);
    void land(Mode mode, const QString &location, QVariant extra);
    void landError(Mode mode, const QString &location, const QString &details);
    void place(Mode mode, Entry entry, const QString &previous);
    QWidget *buildPage(const RouteMatcher::Route &route, const RouteState &state);
    QWidget *errorPage(const QString &details);
    QWidget *notFoundScreen(const QString &location, const QString &details);
    void clearStack();
    void removePage(const Entry &entry);
    void ensureShell();
    void dropUnusedShell();
    void showTop();
    void announce(RouteChange::Action action, const QString &previous);

    RouteTable m_table;
    RouteMatcher m_matcher;
    Redirect m_redirect;
    ErrorPageBuilder m_errorPage;
    std::function<QString(const QString &)> m_redactor;
    int m_redirectLimit = defaultRedirectLimit;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserver = 1;

    std::vector<Entry> m_stack;
    QPointer<QStackedWidget> m_outlet;
    QPointer<QStackedWidget> m_shellPages;
    QPointer<QWidget> m_shellFrame;
    quint64 m_navigation = 0; // the latest navigation's number
    quint64 m_settled = 0; // the latest navigation that has landed or was dropped
    bool m_landing = false;
};
