// The check of every library the program maps: what is refused, that refusing a FIFO or a huge
// file neither waits nor reads it, and that the descriptor checked is the file mapped.
#include "platform/code_file.h"
#include "platform/late_module_folders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray readDescriptor(int fd)
{
    QFile file(QString::fromLatin1(codefile::descriptorPath(fd)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCodeFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("libthing.so")); }

private slots:
    void refusesWhatSomeoneElseCouldChange_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("sound") << ""
                               << "";
        QTest::newRow("missing") << "missing"
                                 << "No such file";
        QTest::newRow("a folder") << "folder"
                                  << "not a regular file";
        // Opening a FIFO for reading would wait for a writer; the check answers at once.
        QTest::newRow("a FIFO") << "fifo"
                                << "not a regular file";
        QTest::newRow("writable by the group") << "group"
                                               << "other users can write it";
        QTest::newRow("writable by all") << "others"
                                         << "other users can write it";
        QTest::newRow("another user's") << "foreign"
                                        << "owned by another user";
        // Sparse: 4 GB on the books, refused by its size before a byte is read.
        QTest::newRow("4 GB") << "huge"
                              << "more than a library of ours can be";
        QTest::newRow("another hash") << "hash"
                                      << "its SHA-256 is";
    }
    void refusesWhatSomeoneElseCouldChange()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        QFile::remove(path());
        QDir(path()).removeRecursively();
        const QByteArray bytes("code of ours");
        const QByteArray name = QFile::encodeName(path());
        QVERIFY(writeFile(path(), bytes, 0755));
        codefile::Expectation expected;
        expected.sha256Hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        if (fault == QLatin1String("missing"))
            QVERIFY(QFile::remove(path()));
        if (fault == QLatin1String("folder")) {
            QVERIFY(QFile::remove(path()));
            QVERIFY(QDir().mkdir(path()));
        }
        if (fault == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(path()));
            QCOMPARE(::mkfifo(name.constData(), 0755), 0);
        }
        if (fault == QLatin1String("group"))
            QCOMPARE(::chmod(name.constData(), 0775), 0);
        if (fault == QLatin1String("others"))
            QCOMPARE(::chmod(name.constData(), 0757), 0);
        if (fault == QLatin1String("foreign")) {
            if (::getuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::chown(name.constData(), 1234, 1234), 0);
        }
        if (fault == QLatin1String("huge")) {
            QCOMPARE(::truncate(name.constData(), qint64(4) << 30), 0);
            expected.sha256Hex.clear();
        }
        if (fault == QLatin1String("hash"))
            expected.sha256Hex = QByteArray(64, '0');
        QString error;
        const int fd = codefile::openChecked(path(), expected, &error);
        if (why.isEmpty()) {
            QVERIFY2(fd >= 0, qPrintable(error));
            QCOMPARE(readDescriptor(fd), bytes);
            ::close(fd);
            return;
        }
        QCOMPARE(fd, -1);
        QVERIFY2(error.startsWith(path() + QStringLiteral(": ")) && error.contains(why), qPrintable(error));
    }

    // A file swapped at the path right after the check is not what is mapped: the descriptor
    // still reads the checked file.
    void theCheckedDescriptorIsWhatIsMapped()
    {
        QFile::remove(path());
        QDir(path()).removeRecursively();
        QVERIFY(writeFile(path(), "checked", 0755));
        QString error;
        const int fd = codefile::openChecked(path(), {}, &error);
        QVERIFY2(fd >= 0, qPrintable(error));
        const QString swapped = m_dir.filePath(QStringLiteral("swapped"));
        QVERIFY(writeFile(swapped, "swapped in", 0755));
        QCOMPARE(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(path()).constData()), 0);
        QCOMPARE(readDescriptor(fd), QByteArray("checked"));
        // Neither is a library: dlopen says so, and the descriptor is closed either way.
        QVERIFY(!codefile::mapChecked(fd, RTLD_NOW | RTLD_LOCAL, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(::fcntl(fd, F_GETFD), -1);
    }

    // Two libraries mapped one after the other are two libraries: the loader knows each by its
    // /proc/self/fd name, so the first one's descriptor must not be handed to the second.
    void eachMappedLibraryKeepsItsOwnName()
    {
        const QString folder = lateModuleBuildFolder();
        if (folder.isEmpty())
            QSKIP("this build names no module folder");
        QString error;
        const int stubFd = codefile::openChecked(folder + QStringLiteral("/libtervalin_napi_stub.so"), {}, &error);
        QVERIFY2(stubFd >= 0, qPrintable(error));
        void *stub = codefile::mapChecked(stubFd, RTLD_NOW | RTLD_LOCAL, &error);
        QVERIFY2(stub, qPrintable(error));
        const int moduleFd = codefile::openChecked(folder + QStringLiteral("/libtervalin_daemon_grpc.so"), {}, &error);
        QVERIFY2(moduleFd >= 0, qPrintable(error));
        void *module = codefile::mapChecked(moduleFd, RTLD_NOW | RTLD_LOCAL, &error);
        QVERIFY2(module, qPrintable(error));
        QVERIFY(module != stub);
        QVERIFY(::dlsym(module, "qt_plugin_instance"));
    }
};

QTEST_GUILESS_MAIN(TestCodeFile)
#include "test_code_file.moc"
