/*
 * Hands out one lazily built router; the QPointer reads null if it was destroyed, so a later call
 * builds another.
 */
#include "router/app_router.h"

#include <QCoreApplication>
#include <QPointer>

Router &appRouter()
{
    static QPointer<Router> router;
    if (!router) {
        router = new Router(QCoreApplication::instance());
        router->setObjectName(QStringLiteral("appRouter"));
    }
    return *router;
}
