// Runs inside a private D-Bus session with an unlocked gnome-keyring (see
// tests/CMakeLists.txt), so the keychain storage talks to a real Secret Service.
#include "platform/keychain_secure_storage.h"
#include "platform/memory_secure_storage.h"
#include "platform/secure_storage.h"
#include "platform/service_locator.h"

#include <QDirIterator>
#include <QTest>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace {

// Any kind other than "keychain" gives the in-memory storage, which takes no service name because
// its values live in the object itself.
std::shared_ptr<SecureStorage> makeStorage(const QString &kind, const QString &service)
{
    if (kind == QLatin1String("keychain"))
        return std::make_shared<KeychainSecureStorage>(service);
    return std::make_shared<MemorySecureStorage>();
}

// Runs a local event loop until the task is done, so a slot can read as straight code. A task can
// only be moved, hence the by-value parameter and the move.
template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// For tasks without a result; as a plain function it wins over the template, which would also
// match with T as void.
void wait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

// True when some file under HOME holds the text as it stands.
bool homeHoldsInClear(const QByteArray &needle)
{
    // The Hidden flag is needed to see dot files and to go down into dot folders such as .local,
    // where programs keep their data.
    QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // The whole file is searched as bytes; one that cannot be opened is passed over.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

class TestSecureStorage : public QObject
{
    Q_OBJECT

    QString m_service;

private slots:
    // Qt Test calls this before each data row too. The rows of roundTrips() leave "second" behind,
    // and without a new service name the next keychain row would not find the token absent.
    void init()
    {
        // A service of its own per test function, so runs never see each other's values.
        m_service = QStringLiteral("tervalin-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void cleanup() { serviceLocator().reset(); }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("keychain plain") << "keychain" << "abc.def.ghi";
        // Characters of several UTF-8 bytes and a line break must come back unchanged.
        QTest::newRow("keychain unicode") << "keychain" << QStringLiteral("tók€n ✓ \n two lines");
        // An empty text is a value: it must read back as an optional holding "", not as nullopt.
        QTest::newRow("keychain empty") << "keychain" << "";
        QTest::newRow("memory plain") << "memory" << "abc.def.ghi";
        QTest::newRow("memory empty") << "memory" << "";
        // clang-format on
    }

    void roundTrips()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        auto storage = makeStorage(kind, m_service);
        QCOMPARE(wait(storage->read(QStringLiteral("token"))), std::nullopt);
        wait(storage->write(QStringLiteral("token"), value));
        QCOMPARE(wait(storage->read(QStringLiteral("token"))), std::optional<QString>(value));
        // A second write to the same key replaces the value.
        wait(storage->write(QStringLiteral("token"), QStringLiteral("second")));
        QCOMPARE(wait(storage->read(QStringLiteral("token"))), std::optional<QString>(QStringLiteral("second")));
        // Still absent after two writes to another key, so a read answers for its own key alone.
        QCOMPARE(wait(storage->read(QStringLiteral("userId"))), std::nullopt);
    }

    void deletes_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("keychain") << "keychain";
        QTest::newRow("memory") << "memory";
        // clang-format on
    }

    void deletes()
    {
        QFETCH(QString, kind);
        auto storage = makeStorage(kind, m_service);
        wait(storage->write(QStringLiteral("token"), QStringLiteral("t")));
        wait(storage->write(QStringLiteral("userId"), QStringLiteral("u")));
        // Not one of the usual key names, yet deleteAll() below has to remove it as well.
        wait(storage->write(QStringLiteral("custom"), QStringLiteral("c")));

        wait(storage->deleteKey(QStringLiteral("token")));
        QCOMPARE(wait(storage->read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(wait(storage->read(QStringLiteral("userId"))), std::optional<QString>(QStringLiteral("u")));
        wait(storage->deleteKey(QStringLiteral("never-written"))); // no error

        // The token is already gone at this point, so this also has to cope with a key that is no
        // longer there.
        wait(storage->deleteAll());
        for (const char *key : {"token", "userId", "custom"})
            QCOMPARE(wait(storage->read(QString::fromLatin1(key))), std::nullopt);
    }

    void keychainKeepsValuesInTheKeyringNotInFiles()
    {
        // Random for each run, so a hit in the search of HOME can only come from the write below.
        const QString secret = QStringLiteral("secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            KeychainSecureStorage storage(m_service);
            wait(storage.write(QStringLiteral("token"), secret));
            // With the memory fallback in use the keyring would hold nothing, and finding no
            // secret in the files would prove little.
            QVERIFY(!storage.usingMemoryFallback());
        }
        // A new object (as after a restart) reads it back from the keyring.
        KeychainSecureStorage again(m_service);
        QCOMPARE(wait(again.read(QStringLiteral("token"))), std::optional<QString>(secret));
        QVERIFY(!homeHoldsInClear(secret.toUtf8()));
    }

    void deleteAllClearsKnownKeysWrittenByAnEarlierProcess()
    {
        {
            KeychainSecureStorage earlier(m_service);
            wait(earlier.write(QStringLiteral("lastSyncDate"), QStringLiteral("2024-01-01T00:00:00.000Z")));
            wait(earlier.write(QStringLiteral("username"), QStringLiteral("ana")));
        }
        // This object has written nothing itself, so deleteAll() cannot go by a record of its own
        // writes to find the two keys.
        KeychainSecureStorage later(m_service);
        wait(later.deleteAll());
        QCOMPARE(wait(later.read(QStringLiteral("lastSyncDate"))), std::nullopt);
        QCOMPARE(wait(later.read(QStringLiteral("username"))), std::nullopt);
    }

    void servicesAreSeparate()
    {
        KeychainSecureStorage a(m_service + QStringLiteral("-a"));
        // Shares the random part of the name with the first one, so only the suffix keeps the two
        // apart.
        KeychainSecureStorage b(m_service + QStringLiteral("-b"));
        wait(a.write(QStringLiteral("token"), QStringLiteral("for a")));
        QCOMPARE(wait(b.read(QStringLiteral("token"))), std::nullopt);
        // Only the first storage wrote anything, so clearing it is enough to tidy the keyring.
        wait(a.deleteAll());
    }

    void locatorServesTheRegisteredStorage()
    {
        // Relies on the locator being empty, which cleanup() sees to after every slot.
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, secureStorage());
        auto storage = std::make_shared<MemorySecureStorage>();
        // Registered under the interface type, the one secureStorage() serves; comparing the
        // pointers shows that the same object comes back and not a copy.
        serviceLocator().registerSingleton<SecureStorage>(storage);
        QCOMPARE(secureStorage().get(), storage.get());
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "test_secure_storage.moc"
