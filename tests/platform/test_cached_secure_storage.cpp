#include "platform/cached_secure_storage.h"
#include "platform/memory_secure_storage.h"
#include "support/await_task.h"
#include "support/gated_secure_storage.h"

#include <QTest>

#include <memory>

namespace {

QCoro::Task<> readInto(std::shared_ptr<SecureStorage> storage, QString key, std::optional<QString> &out, bool &done)
{
    out = co_await storage->read(key);
    done = true;
}

} // namespace

class TestCachedSecureStorage : public QObject
{
    Q_OBJECT

private slots:
    void readsTheStoreOnceThenFromMemory()
    {
        auto store = std::make_shared<GatedSecureStorage>();
        store->values.setValue(QStringLiteral("token"), QStringLiteral("t1"));
        auto cached = std::make_shared<CachedSecureStorage>(store);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))),
                     std::optional<QString>(QStringLiteral("t1")));
        // An empty key is remembered as empty too.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("userId"))), std::nullopt);
        QCOMPARE(store->reads, 2);
    }

    void writesAndDeletesGoThrough()
    {
        auto store = std::make_shared<GatedSecureStorage>();
        auto cached = std::make_shared<CachedSecureStorage>(store);
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))), std::nullopt);
        testkit::awaitTask(cached->write(QStringLiteral("token"), QStringLiteral("t2")));
        QCOMPARE(store->values.value(QStringLiteral("token")), std::optional<QString>(QStringLiteral("t2")));
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("t2")));
        testkit::awaitTask(cached->deleteKey(QStringLiteral("token")));
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))), std::nullopt);
        testkit::awaitTask(cached->write(QStringLiteral("userId"), QStringLiteral("u")));
        testkit::awaitTask(cached->deleteAll());
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("userId"))), std::nullopt);
        QCOMPARE(store->reads, 1);

        // A refused write leaves no value in memory that the store lacks.
        store->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStorageError,
                                 testkit::awaitTask(cached->write(QStringLiteral("token"), QStringLiteral("t3"))));
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(store->reads, 2);
    }

    void aReadOvertakenByAWriteIsNotKept()
    {
        auto store = std::make_shared<GatedSecureStorage>();
        store->values.setValue(QStringLiteral("token"), QStringLiteral("old"));
        store->gated = true;
        auto cached = std::make_shared<CachedSecureStorage>(store);
        std::optional<QString> first;
        bool done = false;
        auto reading = readInto(cached, QStringLiteral("token"), first, done);
        QVERIFY(!done);
        // Sign-in writes a new token while the first read still waits for the keyring.
        testkit::awaitTask(cached->write(QStringLiteral("token"), QStringLiteral("new")));
        store->open(0);
        QTRY_VERIFY(done);
        QCOMPARE(first, std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(testkit::awaitTask(cached->read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(store->reads, 1);
    }
};

QTEST_MAIN(TestCachedSecureStorage)
#include "test_cached_secure_storage.moc"
