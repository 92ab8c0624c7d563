#pragma once

#include <QByteArray>
#include <QString>

// The one check of every library the program maps at run time (the late modules, the media
// client library and the stand-ins loaded before it). Whoever can change such a file runs code
// in this process, so it must be a regular file that no one but its owner, the user or root, can
// write; and what is mapped is the file that was checked: the descriptor the check read, mapped
// through /proc/self/fd/N, never the path again, which may name another file by then.
namespace codefile {

// Far above any library of ours (the media client library is about 25 MB): a bigger file is
// refused before a byte of it is read.
inline constexpr qint64 defaultMaxBytes = qint64(512) << 20;

struct Expectation {
    QByteArray sha256Hex; // lower-case hex; empty: no hash is pinned for this file
    qint64 maxBytes = defaultMaxBytes;
};

// Opens the file for mapping. The open does not wait (a FIFO at the path answers at once) and
// every check is made on the descriptor before anything is read; the hash, when one is
// expected, is read from that descriptor. The descriptor (close-on-exec), or -1 with the reason
// in error ("<path>: <why>").
int openChecked(const QString &path, const Expectation &expected, QString *error);

// The name dlopen maps a checked descriptor's file by.
QByteArray descriptorPath(int fd);

// dlopen of the checked file with the given flags. A library that loads keeps its descriptor
// for the process's life: the loader knows a library by the name it was opened by, and a later
// library given the same /proc/self/fd/N would be taken for this one. Null with dlerror()'s text
// in error when it does not load, and then the descriptor is closed.
void *mapChecked(int fd, int flags, QString *error);

} // namespace codefile
