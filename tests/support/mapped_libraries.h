#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

namespace testkit {

// The shared libraries a running process has mapped, from /proc/PID/maps ("self" for this one).
inline QStringList mappedLibraries(const QString &pid = QStringLiteral("self"))
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> seen;
    QStringList libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (!seen.contains(path)) {
            seen.insert(path);
            libraries << path;
        }
    }
    return libraries;
}

// The libraries that only the late modules may bring in: Qt Multimedia, gRPC, protobuf and
// what gRPC drags along (gpr, abseil, c-ares, re2, address sorting).
inline QStringList heavyLibraries(const QStringList &libraries)
{
    static const QStringList names{QStringLiteral("libQt6Multimedia"), QStringLiteral("libgrpc"),
                                   QStringLiteral("libgpr"),           QStringLiteral("libprotobuf"),
                                   QStringLiteral("libabsl_"),         QStringLiteral("libcares"),
                                   QStringLiteral("libre2"),           QStringLiteral("libaddress_sorting")};
    QStringList heavy;
    for (const QString &library : libraries) {
        const QString file = library.section(u'/', -1);
        for (const QString &name : names) {
            if (file.startsWith(name)) {
                heavy << library;
                break;
            }
        }
    }
    return heavy;
}

} // namespace testkit
