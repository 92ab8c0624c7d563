/*
 * Opens a library file, checks it through its descriptor and loads it through that same
 * descriptor. openChecked makes the cheap metadata tests first and hashes the content last, if a
 * hash is given; mapChecked then takes the descriptor it returned. A failure after the open closes
 * the descriptor, and the reason goes to error when the caller passed one.
 */
#include "platform/code_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codefile {

int openChecked(const QString &path, const Expectation &expected, QString *error)
{
    const auto fail = [error, &path](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return -1;
    };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, on the UI thread.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const auto failClosing = [fd, &fail](const QString &why) {
        ::close(fd);
        return fail(why);
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failClosing(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        return failClosing(QStringLiteral("not a regular file"));
    if (status.st_uid != ::getuid() && status.st_uid != 0)
        return failClosing(QStringLiteral("owned by another user (uid %1)").arg(status.st_uid));
    // The mode is shown in octal, three digits wide: 0664 is refused for its group write bit and
    // printed as 664, while 0644 passes.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return failClosing(QStringLiteral("other users can write it (mode %1)").arg(status.st_mode & 0777, 3, 8));
    if (status.st_size > expected.maxBytes)
        return failClosing(QStringLiteral("%1 bytes, more than a library of ours can be (%2)")
                               .arg(status.st_size)
                               .arg(expected.maxBytes));
    if (expected.sha256Hex.isEmpty())
        return fd;

    QFile file;
    // DontCloseHandle leaves fd open when the QFile closes, since the caller gets fd back; on the
    // error paths failClosing closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return failClosing(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return failClosing(QStringLiteral("could not be read: ") + file.errorString());
    file.close();
    const QByteArray actual = hash.result().toHex();
    if (actual != expected.sha256Hex.toLower())
        return failClosing(QStringLiteral("its SHA-256 is %1, not the expected %2")
                               .arg(QString::fromLatin1(actual), QString::fromLatin1(expected.sha256Hex)));
    return fd;
}

QByteArray descriptorPath(int fd)
{
    // On Linux, opening this path makes a new file description that starts at offset zero, so it
    // does not matter that hashing left fd's own offset at the end.
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

void *mapChecked(int fd, int flags, QString *error)
{
    void *handle = ::dlopen(descriptorPath(fd).constData(), flags);
    if (handle)
        return handle;
    if (error) {
        // dlerror() clears its message as it returns it, so it is called once and the result kept.
        const char *text = ::dlerror();
        *error = text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
    }
    ::close(fd);
    return nullptr;
}

} // namespace codefile
