// Runs without any keyring: the session bus address points nowhere.
#include "platform/app_log.h"
#include "platform/keychain_secure_storage.h"

#include <QDirIterator>
#include <QTest>

#include <qcoro/qcorotask.h>

// Drives the keychain storage with no session bus to reach, following values through write, read
// and delete in memory, and then checks that they stay inside that one object.
class TestSecureStorageFallback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before anything opens the bus; an explicit address also stops any autolaunch.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tervalin-no-bus");
    }

    void keepsValuesInMemoryForTheSessionWithOneWarning()
    {
        QStringList warnings;
        // Keeps warnings only, so lines of other levels do not upset the count below.
        const int observer = appLog().addObserver([&warnings](const AppLogger::Record &r) {
            if (r.level == AppLogger::Level::warning)
                warnings << r.message;
        });
        const QString secret = QStringLiteral("fallback-secret-7d1f");
        KeychainSecureStorage storage(QStringLiteral("tervalin-fallback-test"));
        QCoro::waitFor(storage.write(QStringLiteral("token"), secret));
        // By the end of the first write the switch to memory must have happened, and that write
        // must not be lost: the next read finds it.
        QVERIFY(storage.usingMemoryFallback());
        QCOMPARE(QCoro::waitFor(storage.read(QStringLiteral("token"))), std::optional<QString>(secret));
        QCoro::waitFor(storage.write(QStringLiteral("userId"), QStringLiteral("u1")));
        QCOMPARE(QCoro::waitFor(storage.read(QStringLiteral("missing"))), std::nullopt);
        QCoro::waitFor(storage.deleteKey(QStringLiteral("token")));
        QCOMPARE(QCoro::waitFor(storage.read(QStringLiteral("token"))), std::nullopt);
        QCoro::waitFor(storage.deleteAll());
        QCOMPARE(QCoro::waitFor(storage.read(QStringLiteral("userId"))), std::nullopt);
        // Removed before the second storage is made, so the single warning stands for the eight
        // operations of this one object.
        appLog().removeObserver(observer);

        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith(QStringLiteral("KeychainSecureStorage: no keyring available")));

        // Session only: another object (another run) starts empty, and nothing reached a file.
        QCoro::waitFor(storage.write(QStringLiteral("token"), secret));
        // Uses the same service name while the first object still holds the token, so an empty
        // answer means the fallback values are not shared.
        KeychainSecureStorage next(QStringLiteral("tervalin-fallback-test"));
        QCOMPARE(QCoro::waitFor(next.read(QStringLiteral("token"))), std::nullopt);
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Passes for a file that cannot be opened; otherwise its whole content must be free of
            // the text.
            QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains(secret.toUtf8()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecureStorageFallback)
#include "test_secure_storage_fallback.moc"
