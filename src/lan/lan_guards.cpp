#include "lan/lan_guards.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>

#include <stdexcept>

namespace languard {

bool isPlainMatchId(const QString &matchId)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return plain.match(matchId).hasMatch();
}

std::optional<uint> foreignListener(const QByteArray &tcpTables, int port, uint user)
{
    // Rows: "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...",
    // addresses as hex "ADDR:PORT", state 0A for a listener.
    constexpr auto listen = "0A";
    const QByteArray wanted = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcpTables.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || !fields[0].endsWith(':'))
            continue;
        const QByteArray &local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0 || local.mid(colon + 1).toUpper() != wanted || fields[3].toUpper() != listen)
            continue;
        bool ok = false;
        const uint owner = fields[7].toUInt(&ok);
        if (!ok)
            return 0xFFFFFFFFu; // a row that cannot be read is not trusted
        if (owner != 0 && owner != user)
            return owner;
    }
    return std::nullopt;
}

QString daemonFileProblem(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link, not a file");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    // Only root may change it: an owner could rewrite it (or its mode) before it runs as root.
    if (info.st_uid != 0)
        return QStringLiteral("not owned by root");
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by others than root");
    return QString();
}

namespace {
QByteArray sha256Of(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}
} // namespace

bool syncFile(const QString &asset, const QString &target)
{
    QFile source(asset);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + asset + ": " + source.errorString()).toStdString());
    QFile current(target);
    if (current.open(QIODevice::ReadOnly) && current.size() == source.size()) {
        const QByteArray have = sha256Of(current);
        const QByteArray want = sha256Of(source);
        if (!have.isEmpty() && have == want)
            return false;
        source.seek(0);
    }
    current.close();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw std::runtime_error(("cannot make the folder of " + target).toStdString());
    // Written beside and renamed over, so the daemon never runs a half-written file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!out.commit())
        throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    return true;
}

} // namespace languard
