/*
 * Locates test fixtures under tests/ in TERVALIN_SOURCE_DIR, or in the current directory when that
 * is unset or empty.
 */
#include "support/test_env.h"

#include <QDir>
#include <QProcessEnvironment>

namespace testenv {

QString sourceDir()
{
    const QString dir = qEnvironmentVariable("TERVALIN_SOURCE_DIR");
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

QString fixture(const QString &relativePath)
{
    return QDir(sourceDir()).filePath(QStringLiteral("tests/") + relativePath);
}

} // namespace testenv
