/*
 * Creates the shared logger on first use and returns it thereafter.
 */
#include "app/main_logger.h"

#include "platform/app_log.h"

AppLogger &mainLogger()
{
    static AppLogger logger;
    return logger;
}
