/*
 * Looks up a captured path parameter and throws for a missing key, where QHash would give an empty
 * string.
 */
#include "router/route.h"

QString RouteState::pathParameter(const QString &key) const
{
    const auto it = pathParameters.constFind(key);
    if (it == pathParameters.constEnd())
        throw RouteError("RouteState: " + path.toStdString() + " has no path parameter " + key.toStdString());
    return *it;
}
