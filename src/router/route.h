#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QStackedWidget;
class QWidget;
class Router;

// A page could not be built for what the navigation carried (a missing path
// parameter, a missing or mistyped extra). The router shows its error page.
class RouteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using RouteParameters = QHash<QString, QString>;

// What a page factory gets: the location opened and what came with it.
struct RouteState {
    QString location; // as opened, with its query ("/room?fast=true")
    QString path; // without the query ("/room")
    QString pattern; // the route's full path ("/platforms/:id")
    QString name; // the route's name, or empty
    RouteParameters pathParameters;
    RouteParameters queryParameters;
    QVariant extra;
    Router *router = nullptr;
    bool inShell = false;

    // Fails with RouteError when the route has no such parameter.
    QString pathParameter(const QString &key) const;

    // The extra as a T. Fails with RouteError when there is none or it holds another type.
    template<typename T>
    T extraAs() const
    {
        if (!extra.isValid())
            throw RouteError("RouteState: " + path.toStdString() + " needs an extra of type "
                             + QMetaType::fromType<T>().name());
        return optionalExtra<T>().value();
    }

    // The extra as a T, or none when there is none. Fails with RouteError when
    // it holds another type.
    template<typename T>
    std::optional<T> optionalExtra() const
    {
        if (!extra.isValid())
            return std::nullopt;
        if (extra.metaType() != QMetaType::fromType<T>())
            throw RouteError("RouteState: " + path.toStdString() + " got an extra of type "
                             + (extra.metaType().name() ? extra.metaType().name() : "unknown") + " instead of "
                             + QMetaType::fromType<T>().name());
        return extra.value<T>();
    }
};

// Builds the page of a route; it may throw (the router then shows its error
// page in the page's place). The router owns the widget from then on.
using PageFactory = std::function<QWidget *(const RouteState &state)>;

// One route. Paths of top-level routes start with "/"; children are written
// relative to their parent ("edit-profile" under "/settings"). A segment
// ":name" matches any one segment and is handed over as a path parameter.
struct RouteDef {
    QString path;
    QString name;
    PageFactory build;
    std::vector<RouteDef> children;
};

// The frame around the pages of a shell route. It must put the given page
// stack into itself; the router fills the stack.
using ShellFrameFactory = std::function<QWidget *(QStackedWidget *pages, Router &router)>;

// Routes shown inside one frame with a page stack of its own.
struct ShellRouteDef {
    ShellFrameFactory frame; // none: the page stack alone
    std::vector<RouteDef> routes;
};

struct RouteTable {
    std::vector<RouteDef> routes; // tried first, in order
    std::optional<ShellRouteDef> shell;
};
