#pragma once

#include "router/router.h"

// The process-wide router, created on first use (after the application
// object) and owned by it. The application fills in its routes at start-up;
// code outside the pages (socket listeners, notification clicks) navigates
// through it.
Router &appRouter();
