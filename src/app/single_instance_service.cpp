/*
 * Uses a lock file to decide which process is the primary instance and a local socket to pass
 * requests to it. The process that gets the lock listens; one that finds it taken sends a single
 * line and reports itself as secondary. On the primary's side each connection is read up to a line
 * end, and the line becomes signals for the window and the router. When the guard cannot be set
 * up, the process carries on as primary.
 */
#include "app/single_instance_service.h"

#include "app/reset_link.h"
#include "platform/app_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcorotimer.h>

namespace {

// Requests are one line: "activate", or "open " and a link.
constexpr auto activateRequest = "activate";
constexpr auto openRequest = "open ";
// Caps what one connection can make the primary buffer. A link of 4096 ASCII characters still
// fits: 5 bytes of prefix, 4096 of link and the line end make 4102.
constexpr qint64 maxRequestSize = 8192;
constexpr int requestTimeoutMs = 2000;
constexpr std::chrono::milliseconds connectTimeout{2000};
constexpr std::chrono::milliseconds connectRetryDelay{100};

} // namespace

SingleInstanceService::Paths SingleInstanceService::defaultPaths()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Empty paths tell ensureSingleInstance to run without the guard.
    if (runtime.isEmpty())
        return {};
    const QDir dir(runtime);
    return {dir.filePath(QStringLiteral("tervalin.lock")), dir.filePath(QStringLiteral("tervalin.socket"))};
}

SingleInstanceService::SingleInstanceService(Paths paths, QObject *parent)
    : QObject(parent)
    , m_paths(std::move(paths))
{
}

SingleInstanceService::~SingleInstanceService() = default;

bool SingleInstanceService::isListening() const
{
    return m_server && m_server->isListening();
}

QCoro::Task<SingleInstanceService::Role> SingleInstanceService::ensureSingleInstance(AppLogger &logger,
                                                                                     std::optional<QString> link)
{
    if (m_paths.lockFile.isEmpty() || m_paths.serverName.isEmpty()) {
        logger.error(
            QStringLiteral("SingleInstanceService: no runtime folder; running without the single-instance guard"));
        co_return Role::primary;
    }
    m_lock = std::make_unique<QLockFile>(m_paths.lockFile);
    // Held for the life of the process: only a dead owner makes it stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only LockFailedError means that another process holds the lock. Other errors, such as a
        // folder that cannot be written, say nothing about a second instance, so this one starts.
        if (m_lock->error() != QLockFile::LockFailedError) {
            logger.error(QStringLiteral("SingleInstanceService: cannot take the lock ") + m_paths.lockFile
                         + QStringLiteral("; running without the single-instance guard"));
            m_lock.reset();
            co_return Role::primary;
        }
        logger.debug(QStringLiteral("SingleInstanceService: Another instance is already running. Exiting."));
        QByteArray request = QByteArray(activateRequest);
        if (link)
            request = QByteArray(openRequest) + link->toUtf8();
        co_await sendRequest(logger, request);
        // The role does not depend on whether the request got through: the lock alone decides it.
        co_return Role::secondary;
    }

    logger.debug(QStringLiteral("SingleInstanceService: Primary instance registered."));
    // We hold the lock, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(m_paths.serverName);
    m_server = new QLocalServer(this);
    // Limits the socket to processes of the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so the queue is
        // emptied.
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            onSecondInstance(socket);
    });
    // A failed listen does not change the role, because the lock is already held. Later instances
    // still find it taken, fail to connect and end as secondary.
    if (!m_server->listen(m_paths.serverName)) {
        logger.error(QStringLiteral("SingleInstanceService: Error binding IPC socket: ") + m_server->errorString());
    }
    co_return Role::primary;
}

QCoro::Task<bool> SingleInstanceService::sendRequest(AppLogger &logger, QByteArray request)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The first instance may still be on its way to listening: try again for a while.
    while (true) {
        QLocalSocket socket;
        // All attempts share one budget of 2000 ms: after 500 ms the next may take 1500. The lower
        // bound of 1 ms below keeps the timeout positive when the budget is used up.
        const auto remaining = connectTimeout - std::chrono::milliseconds(elapsed.elapsed());
        auto connecting = qCoro(socket).connectToServer(m_paths.serverName, QIODevice::ReadWrite,
                                                        std::max(remaining, std::chrono::milliseconds(1)));
        const bool connected = co_await std::move(connecting);
        if (connected) {
            request.append('\n');
            socket.write(request);
            auto writing = qCoro(socket).waitForBytesWritten(connectTimeout);
            co_await std::move(writing);
            socket.disconnectFromServer();
            // The disconnect may already be complete here, and then there would be no signal left
            // to wait for.
            if (socket.state() != QLocalSocket::UnconnectedState) {
                auto closing = qCoro(socket).waitForDisconnected(connectTimeout);
                co_await std::move(closing);
            }
            co_return true;
        }
        // Gives up when another pause would use up the budget: a failure at 1850 ms still gets a
        // retry, one at 1900 ms does not.
        if (std::chrono::milliseconds(elapsed.elapsed()) + connectRetryDelay >= connectTimeout) {
            logger.debug(QStringLiteral("SingleInstanceService: the running instance did not answer: ")
                         + socket.errorString());
            co_return false;
        }
        auto waiting = QCoro::sleepFor(connectRetryDelay);
        co_await std::move(waiting);
    }
}

// The request may arrive in pieces, so the bytes gather in a buffer shared by the handlers below.
// A complete line, a full buffer, a disconnect or the timeout ends the wait, whichever comes
// first.
void SingleInstanceService::onSecondInstance(QLocalSocket *socket)
{
    appLog().debug(
        QStringLiteral("SingleInstanceService: Another instance tried to start. Maximizing the current instance."));
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto handled = std::make_shared<bool>(false);
    QPointer<QLocalSocket> guard(socket);
    const auto finish = [this, guard, buffer, handled] {
        // Several triggers lead here, and disconnecting the socket below can raise one of them
        // again. The flag is set before any work, so a request is handled once.
        if (*handled)
            return;
        *handled = true;
        // Anything after the first line end is ignored. Without one, whatever has arrived is taken
        // as the request.
        const qsizetype end = buffer->indexOf('\n');
        handleRequest(end >= 0 ? buffer->left(end) : *buffer);
        if (guard) {
            guard->disconnectFromServer();
            guard->deleteLater();
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, [guard, buffer, finish] {
        if (!guard)
            return;
        // Reads no more than the space left: with 8000 bytes held, at most 192 more.
        buffer->append(guard->read(maxRequestSize - buffer->size()));
        if (buffer->contains('\n') || buffer->size() >= maxRequestSize)
            finish();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish);
    // A peer that says nothing still wakes the window.
    QTimer::singleShot(requestTimeoutMs, socket, finish);
}

// Every path emits activationRequested, so even a rejected request brings up the window. For "open
// tervalin:/auth/recover-password-token/abc" the prefix is cut off and the location
// "/auth/recover-password-token/abc" is emitted, after the activation.
void SingleInstanceService::handleRequest(const QByteArray &line)
{
    if (line.startsWith(openRequest)) {
        const QString link = QString::fromUtf8(line.mid(qsizetype(qstrlen(openRequest)))).trimmed();
        if (const std::optional<QString> location = resetLocationFromLink(link)) {
            appLog().info(QStringLiteral("SingleInstanceService: opening a password-reset link"));
            emit activationRequested();
            emit resetLinkReceived(*location);
            return;
        }
        // The link may carry a secret: it is not written to the log.
        appLog().warning(QStringLiteral("SingleInstanceService: ignored a link that is not a password-reset link"));
    } else if (!line.isEmpty() && line != activateRequest) {
        appLog().warning(QStringLiteral("SingleInstanceService: ignored an unknown request"));
    }
    emit activationRequested();
}
