/*
 * Decides whether outside data and files may reach a daemon that runs as root: the spelling of a
 * match id, the owner of a listening port, and the type, ownership and mode of program files. The
 * free functions keep no state of their own and report through their result, while
 * SealedExecutable throws when its source is refused or the copy fails. Its constructor opens the
 * source once, checks that descriptor, copies the bytes into a memfd and then seals it. The
 * destructor closes the memfd, and with it the path handed out ends.
 */
#include "lan/lan_guards.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace languard {

bool isPlainMatchId(const QString &matchId)
{
    // The anchored pattern has to cover the whole text, so "../x", an empty id or one with a
    // trailing newline fails instead of matching in part.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return plain.match(matchId).hasMatch();
}

std::optional<uint> foreignListener(const QByteArray &tcpTables, int port, uint user)
{
    // Rows: "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...",
    // addresses as hex "ADDR:PORT", state 0A for a listener.
    constexpr auto listen = "0A";
    // The tables print a port as four upper-case hex digits: 53215 becomes "CFDF", and 80 would
    // become "0050".
    const QByteArray wanted = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcpTables.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Skips the header of each table, whose first field "sl" has no colon, and the empty piece
        // after the last newline.
        if (fields.size() < 8 || !fields[0].endsWith(':'))
            continue;
        const QByteArray &local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        // The address is not compared: a listener with this port counts whichever address it is
        // bound to.
        if (colon < 0 || local.mid(colon + 1).toUpper() != wanted || fields[3].toUpper() != listen)
            continue;
        bool ok = false;
        const uint owner = fields[7].toUInt(&ok);
        if (!ok)
            return 0xFFFFFFFFu; // a row that cannot be read is not trusted
        // Root and the user pass, but the scan goes on, since a later row may show another owner
        // on the same port.
        if (owner != 0 && owner != user)
            return owner;
    }
    return std::nullopt;
}

QString daemonFileProblem(const QString &path)
{
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and describe its target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link, not a file");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    // Only root may change it: an owner could rewrite it (or its mode) before it runs as root.
    if (info.st_uid != 0)
        return QStringLiteral("not owned by root");
    // Mode 0755 passes; 0775 has the group's write bit and is refused.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by others than root");
    return QString();
}

namespace {

// The VPN client is tens of megabytes; a bigger file is refused before it is read.
constexpr qint64 kMostExecutableBytes = qint64(512) << 20;

[[noreturn]] void refuse(const QString &asset, const QString &why)
{
    throw std::runtime_error(("the VPN client " + asset + " was refused: " + why).toStdString());
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SealedExecutable::SealedExecutable(const QString &asset)
{
    // O_NOFOLLOW makes a link fail here. O_NONBLOCK keeps a FIFO from blocking the open until a
    // writer comes, so that the type check below can refuse it.
    const int source = ::open(QFile::encodeName(asset).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (source < 0)
        refuse(asset, systemError());
    struct stat info {};
    const auto problem = [&]() -> QString {
        // Asks the open descriptor, not the path, so the file checked is the file copied even if
        // the path is replaced meanwhile.
        if (::fstat(source, &info) != 0)
            return systemError();
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("not a regular file");
        // The daemon runs it as root: only root may have made or be able to change it.
        if (info.st_uid != 0)
            return QStringLiteral("not owned by root");
        if (info.st_mode & (S_IWGRP | S_IWOTH))
            return QStringLiteral("writable by others than root");
        if (info.st_size > kMostExecutableBytes)
            return QStringLiteral("%1 bytes, too big").arg(info.st_size);
        return {};
    }();
    if (!problem.isEmpty()) {
        ::close(source);
        refuse(asset, problem);
    }
    // Without MFD_ALLOW_SEALING the seals below could not be added.
    m_fd = ::memfd_create("tervalin-vpn-client", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (m_fd < 0) {
        // Taken before close(), which may overwrite errno.
        const QString why = systemError();
        ::close(source);
        refuse(asset, QStringLiteral("no sealed copy: ") + why);
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    QString failure;
    while (failure.isEmpty()) {
        const ssize_t got = ::read(source, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = systemError();
            break;
        }
        if (got == 0)
            break;
        copied += got;
        // The size was checked, but the file may have grown since.
        if (copied > kMostExecutableBytes) {
            failure = QStringLiteral("grew past its bound while read");
            break;
        }
        // A write may take fewer bytes than offered, so it goes on from the offset reached; an
        // interrupted one is repeated from the same offset.
        for (ssize_t written = 0; written < got && failure.isEmpty();) {
            const ssize_t put = ::write(m_fd, chunk.constData() + written, size_t(got - written));
            if (put < 0 && errno != EINTR)
                failure = systemError();
            else if (put > 0)
                written += put;
        }
    }
    ::close(source);
    // Comes after the last write, because F_SEAL_WRITE stops further ones; F_SEAL_SEAL then fixes
    // the set of seals.
    if (failure.isEmpty() && ::fcntl(m_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        failure = QStringLiteral("the copy could not be sealed: ") + systemError();
    // The destructor does not run for a constructor that throws, so the descriptor is closed here.
    if (!failure.isEmpty()) {
        ::close(m_fd);
        m_fd = -1;
        refuse(asset, failure);
    }
}

SealedExecutable::~SealedExecutable()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SealedExecutable::path() const
{
    // Names this process by number, since "/proc/self" would mean the daemon once the daemon opens
    // it.
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
}

} // namespace languard
