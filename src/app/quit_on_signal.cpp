/*
 * Carries termination signals from the handler into the event loop through a socket pair: the
 * handler writes a byte at one end, and a notifier on the other end logs and exits. The
 * application object must exist before the call, and the pair is made before the handlers that
 * write to it.
 */
#include "app/quit_on_signal.h"

#include "platform/app_log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        appLog().warning(QStringLiteral("main: cannot watch termination signals"));
        return;
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Takes the byte out, since the notifier would keep firing while data is waiting.
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        appLog().info(QStringLiteral("main: termination signal, quitting"));
        // Not quit(): Qt 6 first asks the windows to close, and ours refuses.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
