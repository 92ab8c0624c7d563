#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The checks that stand between the user's data and the elevated daemon.
namespace languard {

// A match id that may enter a file path: letters, digits, "_" and "-", 1 to 64 of them.
bool isPlainMatchId(const QString &matchId);

// The owner of a listener on the loopback port in the kernel's TCP tables (the text of
// /proc/net/tcp and /proc/net/tcp6) that is neither root nor user, if there is one.
std::optional<uint> foreignListener(const QByteArray &tcpTables, int port, uint user);

// Why the daemon's file may not be started (empty when it may): it must be a regular file,
// not a link, owned by root and writable by nobody else, so that the user cannot change it.
QString daemonFileProblem(const QString &path);

// The VPN client as the root daemon is to run it: a copy of the bundled file in sealed memory
// (a memfd that no one can write, grow or shrink any more), so that nothing, a process of this
// user included, can change what the daemon starts after the check. The bundled file must pass
// the daemon's rule (regular, owned by root, writable by nobody else), checked on the descriptor
// it is copied from. The daemon is given the copy as /proc/<our pid>/fd/<fd> (its path() here),
// which stays valid while this object lives. Throws std::runtime_error with the reason.
class SealedExecutable
{
public:
    explicit SealedExecutable(const QString &asset);
    ~SealedExecutable();
    SealedExecutable(const SealedExecutable &) = delete;
    SealedExecutable &operator=(const SealedExecutable &) = delete;

    QString path() const;

private:
    int m_fd = -1;
};

} // namespace languard
