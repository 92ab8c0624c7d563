#pragma once

#include "router/auth_redirect.h"
#include "router/router.h"

#include <functional>

class QStackedWidget;
class QWidget;

// What the application plugs into its router besides the route table.
struct AppRouterSetup {
    // The stored token; none: readTokenOrStopSockets.
    TokenReader readToken;
    // The frame of the signed-in pages; none: appShellFrame.
    ShellFrameFactory shellFrame;
    // The page shown when building a page fails; none: appErrorPage.
    Router::ErrorPageBuilder errorPage;
    // The error reporter's navigation breadcrumbs; runs after the log observer,
    // with reset tokens replaced.
    Router::Observer breadcrumbs;
};

// Every location of the application: the signed-out pages, then the shell
// with the signed-in ones.
RouteTable appRouteTable(ShellFrameFactory shellFrame = {});

// Routes, sign-in redirect, error page and observers (the log first, then
// the breadcrumbs). Navigates nowhere: the caller goes to "/" when its window
// is ready.
void configureAppRouter(Router &router, AppRouterSetup setup = {});

// The main layout around the signed-in pages, over the registered state holders.
QWidget *appShellFrame(QStackedWidget *pages, Router &router);

// The full-page error shown in place of a page that could not be built, with
// the catalog's texts and a button back to "/".
QWidget *appErrorPage(const QString &details, Router &router);
