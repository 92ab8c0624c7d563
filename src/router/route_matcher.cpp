/*
 * Flattens the nested route table into one list of full patterns and scans it in order, either
 * from a parsed location to a route or from a name and parameters back to a location. A location
 * must go through parseLocation first, because match compares decoded segments. Values are decoded
 * on the way in and percent-encoded on the way out, so a parameter holding a slash survives the
 * round trip.
 */
#include "router/route_matcher.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// A child that starts with "/" ignores its parent. A parent of "/" adds no second slash: "/" and
// "a" give "/a".
QString joinPath(const QString &parent, const QString &child)
{
    if (child.startsWith(QLatin1Char('/')))
        return child;
    if (parent.isEmpty() || parent == QLatin1String("/"))
        return QLatin1Char('/') + child;
    return parent + QLatin1Char('/') + child;
}

// The root gives no parts, since splitting the empty rest would give one empty part; "/a/b" gives
// two.
QStringList splitPath(const QString &path)
{
    if (path == QLatin1String("/"))
        return {};
    return path.mid(1).split(QLatin1Char('/'));
}

} // namespace

ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation parsed;
    // The empty result is what match takes as no route; "//x" is refused here too.
    if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1String("//")))
        return parsed;
    const qsizetype queryStart = location.indexOf(QLatin1Char('?'));
    const qsizetype fragmentStart = location.indexOf(QLatin1Char('#'));
    qsizetype pathEnd = location.size();
    if (queryStart >= 0)
        pathEnd = queryStart;
    if (fragmentStart >= 0 && fragmentStart < pathEnd)
        pathEnd = fragmentStart;
    QString rawPath = location.left(pathEnd);
    while (rawPath.size() > 1 && rawPath.endsWith(QLatin1Char('/')))
        rawPath.chop(1);
    const QStringList rawSegments = splitPath(rawPath);
    QStringList decoded;
    decoded.reserve(rawSegments.size());
    // Decoding comes after the split, so an encoded slash stays inside its segment: "/a%2Fb" is
    // the single segment "a/b".
    for (const QString &segment : rawSegments)
        decoded.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    parsed.path = QLatin1Char('/') + decoded.join(QLatin1Char('/'));
    parsed.segments = decoded;
    if (queryStart >= 0) {
        qsizetype queryEnd = location.size();
        if (fragmentStart > queryStart)
            queryEnd = fragmentStart;
        // For "/room?fast=true#top" the marks are at 5 and 15, so this takes 9 characters from
        // position 6: "fast=true".
        const QUrlQuery query(location.mid(queryStart + 1, queryEnd - queryStart - 1));
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (!parsed.query.contains(key))
                parsed.query.insert(key, value);
        }
    }
    return parsed;
}

RouteMatcher::RouteMatcher(const RouteTable &table)
{
    for (const RouteDef &def : table.routes)
        add(def, QString(), false);
    // Shell routes come last, so a top-level route with the same pattern wins.
    if (table.shell) {
        for (const RouteDef &def : table.shell->routes)
            add(def, QString(), true);
    }
}

void RouteMatcher::add(const RouteDef &def, const QString &parent, bool inShell)
{
    const QString pattern = joinPath(parent, def.path);
    // A parent goes in ahead of its children and later siblings, and this order is the match
    // priority: "/a/:id" listed before "/a/new" would take "new" as an id.
    m_routes.push_back(Route{pattern, splitPath(pattern), def.name, def.build, inShell});
    for (const RouteDef &child : def.children)
        add(child, pattern, inShell);
}

std::optional<RouteMatcher::Match> RouteMatcher::match(const ParsedLocation &location) const
{
    if (location.path.isEmpty())
        return std::nullopt;
    for (const Route &route : m_routes) {
        if (route.segments.size() != location.segments.size())
            continue;
        // The match points into m_routes, so it must not outlive this matcher or an assignment to
        // it.
        Match match{&route, {}};
        bool matches = true;
        for (qsizetype i = 0; i < route.segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            const QString &actual = location.segments.at(i);
            if (expected.startsWith(QLatin1Char(':'))) {
                // An empty part fills no parameter: "/rooms//edit" does not match
                // "/rooms/:id/edit".
                matches = !actual.isEmpty();
                match.pathParameters.insert(expected.mid(1), actual);
            } else {
                matches = expected == actual;
            }
        }
        if (matches)
            return match;
    }
    return std::nullopt;
}

const RouteMatcher::Route *RouteMatcher::named(const QString &name) const
{
    // Unnamed routes hold an empty name, so without this check an empty search would find the
    // first of them.
    if (name.isEmpty())
        return nullptr;
    for (const Route &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

std::optional<QString> RouteMatcher::location(const QString &name, const RouteParameters &pathParameters,
                                              const RouteParameters &query) const
{
    const Route *route = named(name);
    if (!route)
        return std::nullopt;
    QStringList parts;
    for (const QString &segment : route->segments) {
        if (!segment.startsWith(QLatin1Char(':'))) {
            parts.append(segment);
            continue;
        }
        // A missing value and an empty one both fail, in line with match, which refuses an empty
        // part.
        const QString value = pathParameters.value(segment.mid(1));
        if (value.isEmpty())
            return std::nullopt;
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    QString result = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (!query.isEmpty()) {
        QStringList keys = query.keys();
        // QHash has no fixed order; sorting makes equal queries give equal locations.
        keys.sort();
        QStringList items;
        for (const QString &key : keys)
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(query.value(key))));
        result += QLatin1Char('?') + items.join(QLatin1Char('&'));
    }
    return result;
}
