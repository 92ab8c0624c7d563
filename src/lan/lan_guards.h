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

// Writes the bundled client to target unless the file there has the same size and SHA-256;
// gives true when it wrote. Throws std::runtime_error when the asset cannot be read or the
// target written.
bool syncFile(const QString &asset, const QString &target);

} // namespace languard
