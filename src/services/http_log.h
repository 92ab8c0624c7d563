#pragma once

#include "platform/app_log.h"

// The HTTP client's own logger (one per thread), separate from appLog() so that
// its debug traffic never reaches the observers of the application log.
AppLogger &httpLog();
