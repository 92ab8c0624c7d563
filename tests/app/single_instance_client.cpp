// A client process for the single-instance tests: the real guard, window
// handling and route table, driven over stdin and reporting on stdout.
//   stdin:  "hide", "minimize", "ping"
//   stdout: "primary" or "secondary" first, then "shown <visible> <minimised>",
//           "page <location> <page>", "hidden", "minimized", "pong"
#include "app/app_routes.h"
#include "app/app_tray.h"
#include "app/reset_link.h"
#include "app/single_instance_service.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "screens/auth/auth_scaffold.h"
#include "services/sockets_service.h"
#include "support/await_task.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Flushes after each line because stdout is block-buffered when it is a pipe, and a test waiting
// for an answer would otherwise not see it.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    std::optional<QString> link;
    if (arguments.size() > 1)
        link = arguments.at(1);

    SingleInstanceService guard;
    // The role has to be settled before anything else is built. The optional link goes along with
    // the request.
    const SingleInstanceService::Role role = testkit::awaitTask(guard.ensureSingleInstance(appLog(), link));
    // A secondary reports its role and ends here, before any storage, router or window exists.
    if (role == SingleInstanceService::Role::secondary) {
        say(QStringLiteral("secondary"));
        return 0;
    }

    auto storage = std::make_shared<MemorySecureStorage>();
    // Registered before the router is set up and the first page opened, so pages can look these
    // services up.
    serviceLocator().registerSingleton<SecureStorage>(storage);
    serviceLocator().registerSingleton<SocketsService>(std::make_shared<SocketsService>(storage));
    Router router;
    configureAppRouter(router);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(router.outlet());
    window.resize(1100, 800);
    window.show();

    // The two flags print as 1 or 0, so a window that is visible and not minimised gives "shown 1
    // 0".
    QObject::connect(&guard, &SingleInstanceService::activationRequested, &window, [&window] {
        AppTray::showWindow(&window);
        say(QStringLiteral("shown %1 %2").arg(window.isVisible()).arg(window.isMinimized()));
    });
    QObject::connect(&guard, &SingleInstanceService::resetLinkReceived, &router,
                     [&router](const QString &location) { router.go(location); });
    // Connected before the first router.go() below, so the starting page is reported like any
    // later one.
    QObject::connect(&router, &Router::locationChanged, &router, [&router](const QString &location) {
        QWidget *page = router.currentPage();
        // Without a current page the name stays empty and the line ends after the location and a
        // space.
        QString name = page ? page->objectName() : QString();
        // The signed-out pages sit in their frame; name the page itself.
        if (auto *frame = qobject_cast<AuthScaffold *>(page))
            name = QString::fromLatin1(frame->child()->metaObject()->className());
        say(QStringLiteral("page ") + location + QLatin1Char(' ') + name);
    });
    // Must precede router.go(), whose "page" line could otherwise come before the role that
    // readers expect first.
    say(QStringLiteral("primary"));
    // A first start with a reset link opens its page at once.
    const std::optional<QString> resetLocation = link ? resetLocationFromLink(*link) : std::nullopt;
    // Without a link, or with one that yields no reset location, the start goes to "/".
    router.go(resetLocation.value_or(QStringLiteral("/")));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&window, &input] {
        char buffer[256];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the other end closed the pipe, so a test can end this process by closing its
        // stdin; a read error ends it the same way. The notifier is switched off because a
        // descriptor at end of file stays readable and would keep firing.
        if (size <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // One read can carry several commands: "hide\nping\n" splits into "hide", "ping" and an
        // empty piece, which matches nothing.
        for (const QByteArray &command : QByteArray(buffer, size).split('\n')) {
            if (command == "hide") {
                window.hide();
                say(QStringLiteral("hidden"));
            } else if (command == "minimize") {
                window.showMinimized();
                say(QStringLiteral("minimized"));
            } else if (command == "ping") {
                say(QStringLiteral("pong"));
            }
        }
    });
    return app.exec();
}
