// The tests' notification server on the session bus, driven over a local socket:
//
//   tervalin_notification_server CONTROL_SOCKET [--capabilities a,b,...]
//
// The control socket appears once the server owns org.freedesktop.Notifications, so a
// launcher waits for it before starting the app. One JSON object per line each way:
// {"cmd":"notices"}, {"cmd":"calls"}, {"cmd":"invoke","notice":n,"action":"default"},
// {"cmd":"close","notice":n,"reason":2}; a request's "id" comes back with its answer. The server ends with the process
// that started it.

#include "notification_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Caps both a single read of a line and the bytes a client may leave waiting without a newline.
constexpr qint64 maxLineBytes = 64 * 1024;

QJsonObject failure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// A notice id: a whole number the server gave.
bool noticeId(const QJsonValue &value, quint32 *id)
{
    // The default of -1 sends anything that is not a number to the refusal below. The bounds come
    // before the cast to qint64, so only values that fit are cast; 2.5 is then refused because it
    // casts to 2. The id is written only on success.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 1 || number > 4294967295.0 || number != double(qint64(number)))
        return false;
    *id = quint32(number);
    return true;
}

QJsonObject handle(NotificationServer &server, const QJsonObject &request)
{
    const QString command = request.value(QLatin1String("cmd")).toString();
    QJsonObject ok{{QStringLiteral("ok"), true}};
    if (command == u"notices") {
        ok.insert(QStringLiteral("notices"), server.notices());
        return ok;
    }
    if (command == u"calls") {
        ok.insert(QStringLiteral("calls"), server.calls());
        return ok;
    }
    if (command != u"invoke" && command != u"close")
        return failure(QStringLiteral("unknown command: ") + command);
    quint32 id = 0;
    if (!noticeId(request.value(QLatin1String("notice")), &id))
        return failure(QStringLiteral("notice must be the id of a notice"));
    QString error;
    if (command == u"invoke") {
        const QJsonValue action = request.value(QLatin1String("action"));
        // A missing action is allowed and becomes "default" below. An explicit null is not the
        // same as undefined, so it is refused like a number or an empty text.
        if (!action.isUndefined() && (!action.isString() || action.toString().isEmpty()))
            return failure(QStringLiteral("action must be a non-empty string"));
        error = server.invoke(id, action.toString(QStringLiteral("default")));
    } else {
        const QJsonValue reason = request.value(QLatin1String("reason"));
        // With no reason given the notice counts as dismissed. A negative number, a fraction or a
        // text ends up as 0, which close() refuses with its own message, so no separate check is
        // needed here.
        error = server.close(id, reason.isUndefined() ? 2 : quint32(qMax(0, reason.toInt(0))));
    }
    // Both server calls answer with an empty text on success and the cause on refusal.
    return error.isEmpty() ? ok : failure(error);
}

void serve(NotificationServer &server, QLocalSocket *socket)
{
    // One readyRead may bring several requests or half of one, so this answers each complete line
    // and leaves an unfinished one in the buffer for the next signal.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxLineBytes).trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        QJsonObject reply = doc.isObject() ? handle(server, doc.object())
                                           : failure(QStringLiteral("request must be one JSON object per line"));
        // The id goes back as whatever JSON value it came as, on failures too, so a client can
        // match answers to requests. A line that is not an object has no id to return.
        if (doc.isObject() && doc.object().contains(QLatin1String("id")))
            reply.insert(QStringLiteral("id"), doc.object().value(QLatin1String("id")));
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
    // Aborting emits disconnected, which is what schedules the socket's deletion in main().
    if (socket->bytesAvailable() > maxLineBytes)
        socket->abort();
}

} // namespace

int main(int argc, char *argv[])
{
    // Gone with the process that started it (the app, once the launcher has exec'd it).
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come. This process would
    // by then have been given another parent, so a changed pid means it must leave now.
    if (::getppid() != parent)
        return 0;

    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence")};
    const qsizetype given = arguments.indexOf(QStringLiteral("--capabilities"));
    // Option and value are removed together, so that just the socket path remains for the count
    // below. In "sock --capabilities" the value is missing, nothing is removed, and the two
    // arguments lead to the usage text.
    if (given >= 0 && given + 1 < arguments.size()) {
        capabilities = arguments.at(given + 1).split(u',', Qt::SkipEmptyParts);
        arguments.remove(given, 2);
    }
    if (arguments.size() != 1) {
        std::fputs("usage: tervalin_notification_server CONTROL_SOCKET [--capabilities a,b,...]\n", stderr);
        return 2;
    }

    NotificationServer server(QDBusConnection::sessionBus(), capabilities);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "tervalin_notification_server: %s\n", qPrintable(error));
        return 1;
    }
    QLocalServer control;
    // The access option applies when the socket is created, so it has to be set before listen().
    control.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left behind by a killed run would make listen() fail with the address in use.
    QLocalServer::removeServer(arguments.first());
    if (!control.listen(arguments.first())) {
        std::fprintf(stderr, "tervalin_notification_server: cannot listen on %s: %s\n", qPrintable(arguments.first()),
                     qPrintable(control.errorString()));
        return 1;
    }
    QObject::connect(&control, &QLocalServer::newConnection, &control, [&] {
        // One newConnection may stand for several waiting clients, hence the loop. Each socket is
        // the context of its own connections, so they end with it, and the server captured by
        // reference outlives the event loop.
        while (QLocalSocket *socket = control.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [&server, socket] { serve(server, socket); });
        }
    });
    return QCoreApplication::exec();
}
