#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way the tray's Exit does: through
// QCoreApplication::exit(0), so aboutToQuit runs and everything is released in order.
void quitOnTerminationSignals();
