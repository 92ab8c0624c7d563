// The application's files are the user's alone, whatever the umask: the store and its folder,
// the image cache and the cache folder it makes. Paths under a home of the test's own.
#include "database/app_database.h"
#include "database/sqlite/sqlite_connection.h"
#include "platform/network_image_cache.h"
#include "platform/private_files.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the permission bits alone: a plain file with st_mode 0100600 yields 0600. A path that
// cannot be examined yields -1, which matches no expected mode.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and this order matters: initTestCase()
// makes the files, the data rows look at their modes, and the last test loosens the cache folder.
class TestPrivateFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    FakeRestServer m_server;
    // Set in initTestCase(), which runs before the data function that reads it.
    QString m_imagePath;

private slots:
    void initTestCase()
    {
        // As open as a usual umask leaves new files.
        ::umask(022);
        QVERIFY(m_home.isValid());
        // Both variables must be set before the first path is asked for, or the files would land
        // in the real user's folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
        QVERIFY(m_server.start());

        const QString store = AppDatabase::defaultFilePath();
        QVERIFY(!store.isEmpty());
        {
            // The block ends the connection's lifetime before the modes are looked at, and the
            // CREATE TABLE makes sure something is written to the file.
            SqliteConnection connection(store);
            connection.execute(QStringLiteral("CREATE TABLE t (x)"));
        }
        NetworkImageCache images;
        m_server.enqueue(ScriptedReply::text(png(), 200, "image/png"));
        m_imagePath = testkit::awaitTask(images.localFile(QUrl(m_server.url(QStringLiteral("/a.png")))));
    }

    void filesAreTheUsersAlone_data()
    {
        QTest::addColumn<QString>("path");
        // Under the umask 022 a file requested with 0666 comes out as 0644 and a folder requested
        // with 0777 as 0755, so the modes expected here cannot come from the defaults.
        QTest::addColumn<int>("mode");
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // clang-format off
        QTest::newRow("data folder") << data << 0700;
        QTest::newRow("store") << data + QStringLiteral("/tervalin.sqlite") << 0600;
        QTest::newRow("cache folder") << cache << 0700;
        QTest::newRow("image cache folder") << cache + QStringLiteral("/images") << 0700;
        QTest::newRow("cached image") << m_imagePath << 0600;
        // clang-format on
    }

    void filesAreTheUsersAlone()
    {
        QFETCH(QString, path);
        QFETCH(int, mode);
        // Fails the row if the redirected home had no effect, instead of judging files that belong
        // to someone else.
        QVERIFY2(path.startsWith(m_home.path()), qPrintable(path));
        // Compared as octal text so that a failure reads 755 and not 493.
        QCOMPARE(QString::number(modeOf(path), 8), QString::number(mode, 8));
    }

    // Folders made before, with the umask's modes, are closed at start.
    void foldersMadeBeforeAreClosedAtStart()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Sets the folder to 0705, so the 0700 checked below has to come from
        // makeApplicationFoldersPrivate().
        QVERIFY(QFile::setPermissions(cache,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
        makeApplicationFoldersPrivate();
        QCOMPARE(modeOf(cache), 0700);
    }
};

QTEST_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
