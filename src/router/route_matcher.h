#pragma once

#include "router/route.h"

#include <QStringList>

#include <optional>
#include <vector>

// The parts of a location: the path (without a trailing "/") and its query.
struct ParsedLocation {
    QString path; // "/" for an empty path; empty when the location is not a path
    QStringList segments; // percent-decoded, one per "/"-separated part
    RouteParameters query; // the first value of each key, decoded
};

// Fails nothing: a location that does not start with "/" gives an empty path.
ParsedLocation parseLocation(const QString &location);

// A route table flattened to full paths, and the lookups over it.
class RouteMatcher
{
public:
    struct Route {
        QString pattern; // the full path ("/settings/edit-profile")
        QStringList segments; // the pattern's parts
        QString name;
        PageFactory build;
        bool inShell = false;
    };

    struct Match {
        const Route *route = nullptr;
        RouteParameters pathParameters;
    };

    RouteMatcher() = default;
    explicit RouteMatcher(const RouteTable &table);

    // The first route whose pattern matches the path, in table order.
    std::optional<Match> match(const ParsedLocation &location) const;
    // The route of a name, or null.
    const Route *named(const QString &name) const;
    // The path of a named route with its parameters filled in (each
    // percent-encoded) and the query appended; none for an unknown name or a
    // missing parameter.
    std::optional<QString> location(const QString &name, const RouteParameters &pathParameters,
                                    const RouteParameters &query) const;

    const std::vector<Route> &routes() const { return m_routes; }

private:
    void add(const RouteDef &def, const QString &parent, bool inShell);

    std::vector<Route> m_routes;
};
