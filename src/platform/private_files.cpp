/*
 * Narrows the application's folders and files to their owner, creating a requested folder or file
 * when it is missing. Creation reports failure to the caller, while the pass over the standard
 * folders only logs it and goes on.
 */
#include "platform/private_files.h"

#include "platform/app_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The parents it makes are ours as well: the cache's "images" makes the cache folder.
    QStringList made;
    // Missing folders are collected before mkpath, since afterwards new ones look like old ones.
    // With only /a present, /a/b/c yields /a/b and /a/b/c.
    for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(folder);) {
        made.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    bool ok = QFile::setPermissions(path, privateFolderPermissions);
    // The call stands before "&& ok" so that one failure does not skip the remaining folders.
    for (const QString &folder : made)
        ok = QFile::setPermissions(folder, privateFolderPermissions) && ok;
    return ok;
}

bool makePrivateFile(const QString &path)
{
    QFile file(path);
    // Opened only when missing, because WriteOnly would empty an existing file.
    if (!file.exists() && !file.open(QIODevice::WriteOnly))
        return false;
    return file.setPermissions(privateFilePermissions);
}

void makeApplicationFoldersPrivate()
{
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation, QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        if (!QFile::setPermissions(folder, privateFolderPermissions))
            appLog().warning(QStringLiteral("PrivateFiles: cannot make %1 private").arg(folder));
    }
}
