/*
 * Builds each thread's logger on its first call and destroys it when that thread ends.
 */
#include "services/http_log.h"

AppLogger &httpLog()
{
    thread_local AppLogger logger;
    return logger;
}
