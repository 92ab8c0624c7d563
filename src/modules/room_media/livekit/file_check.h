#pragma once

#include <QByteArray>
#include <QString>

namespace livekitffi {

// Opens a file that is to be mapped as code: a regular file with the given SHA-256 (lower-case
// hex) that no one but its owner, the user or root, can write. The hash is read from the
// descriptor returned, so that what is mapped through it is what was checked. -1 with the
// reason in error otherwise.
int openVerifiedFile(const QString &path, const QByteArray &sha256Hex, QString *error);

} // namespace livekitffi
