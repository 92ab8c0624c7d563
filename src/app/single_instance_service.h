#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppLogger;
class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running instance per user. The first instance holds a lock file in the
// user's runtime folder (reachable by that user alone) and listens on a local
// socket beside it; a later instance finds the lock taken, hands its request
// (show the window, or open a reset link) to the first one over that socket
// and ends. A lock left by a killed instance is taken over.
class SingleInstanceService : public QObject
{
    Q_OBJECT

public:
    enum class Role { primary, secondary };

    struct Paths {
        QString lockFile;
        QString serverName; // a full socket path
    };
    // In the user's runtime folder; empty when there is none.
    static Paths defaultPaths();

    explicit SingleInstanceService(Paths paths = defaultPaths(), QObject *parent = nullptr);
    ~SingleInstanceService() override;

    // Decides the role. A secondary has sent its request (the link, when one
    // is given, else a plain wake-up) by the time this returns; the caller
    // then exits with code 0. Failures to lock or listen are logged, and the
    // process runs as primary without the guard.
    QCoro::Task<Role> ensureSingleInstance(AppLogger &logger, std::optional<QString> link = std::nullopt);

    bool isListening() const;

signals:
    // Another start asked for the window.
    void activationRequested();
    // Another start was given a reset link; the location of its page.
    void resetLinkReceived(const QString &location);

private:
    void onSecondInstance(QLocalSocket *socket);
    void handleRequest(const QByteArray &line);
    QCoro::Task<bool> sendRequest(AppLogger &logger, QByteArray request);

    Paths m_paths;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
