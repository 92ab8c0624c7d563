/*
 * Exercises the repository hub against a store and a scripted backend, with clearAll as the main
 * subject. init empties each table through one write job; a test then fills the tables, calls the
 * hub and compares row counts read back from the store. The Fixture f is shared by the tests, so
 * whatever one of them leaves in the store has to be undone by init before the next.
 */
#include "database/conversions.h"
#include "database/store_error.h"
#include "repositories/repo_test_kit.h"
#include "repositories/repository_hub.h"

using repotest::Fixture;

class TestRepositoryHub : public QObject
{
    Q_OBJECT

private:
    Fixture f;

    // Maps each table's name to its row count. The loop runs inside one read job, so the sizes
    // come from a single session, and an empty table is present with 0 rather than absent, which
    // lets two maps be compared whole.
    QMap<QString, qsizetype> counts()
    {
        auto job = [](StoreSession &s) {
            QMap<QString, qsizetype> result;
            for (const SqlTable *table : schema::allTables())
                result.insert(table->tableName(), s.selectAll(*table).size());
            return result;
        };
        return f.await(f.db().read(std::move(job)));
    }

    // Writes one row to each of eight tables in a single job; "attachment" gets none. Friendship
    // f1 and conversation f1 share an id, and the friendship points at user u1.
    void fillEveryTable()
    {
        auto job = [](StoreSession &s) {
            s.insertOrUpdate(storetest::userCompanion(QStringLiteral("u1")));
            s.insertOrUpdate(storetest::matchCompanion(QStringLiteral("m1")));
            s.insertOrUpdate(storetest::messageCompanion(QStringLiteral("c1"), QStringLiteral("f1")));
            s.insertOrUpdate(toGameCompanion(Game::fromJson(repotest::gameJson(QStringLiteral("g1"), 1))));
            s.insertOrUpdate(toNotificationCompanion(UserNotification::fromJson(
                repotest::notificationJson(QStringLiteral("n1"), QDateTime::currentDateTime()))));
            FriendshipCompanion friendship;
            friendship.id = QStringLiteral("f1");
            friendship.user = QStringLiteral("u1");
            friendship.status = FriendshipStatus::alive;
            friendship.createdAt = QDateTime::currentDateTime();
            friendship.lastUpdated = QDateTime::currentDateTime();
            s.insertOrUpdate(friendship);
            ConversationCompanion conversation;
            conversation.id = QStringLiteral("f1");
            conversation.hasReachedEnd = true;
            s.insertOrUpdate(conversation);
            s.execute(QStringLiteral(
                          "INSERT INTO \"notifications_config\" (\"origin\", \"type\", \"status\") VALUES (?, ?, ?)"),
                      {QStringLiteral("chat"), qint64(0), qint64(1)});
        };
        f.await(f.db().write({}, std::move(job)));
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        auto job = [](StoreSession &s) {
            // The trigger made by failedClearAllLeavesEveryRow outlives that test; it must go
            // before the deletes, or it would abort the one on friendship.
            s.execute(QStringLiteral("DROP TRIGGER IF EXISTS \"forced_failure\""));
            for (const SqlTable *table : schema::allTables())
                s.deleteAll(*table);
        };
        f.await(f.db().write({}, std::move(job)));
    }

    void clearAllEmptiesSevenTablesInOneStep()
    {
        fillEveryTable();
        auto hub = RepositoryHub::create(f.db(), f.environment());
        QList<QList<UserData>> seen;
        std::function<QList<UserData>(StoreSession &)> users
            = [](StoreSession &s) { return s.selectRows(UserTable()); };
        LiveQuery live = f.db().watch<QList<UserData>>({QStringLiteral("user")}, users,
                                                       [&seen](QList<UserData> rows) { seen << rows; }, {});
        // The first result has to arrive before the clear, so the empty list awaited later can be
        // credited to clearAll.
        QTRY_COMPARE(seen.size(), 1);
        f.await(hub->clearAll());
        const auto after = counts();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const bool kept
                = it.key() == QStringLiteral("attachment") || it.key() == QStringLiteral("notifications_config");
            if (!kept)
                QVERIFY2(it.value() == 0, qPrintable(it.key()));
        }
        QCOMPARE(after.value(QStringLiteral("notifications_config")), qsizetype(1));
        QTRY_VERIFY(seen.last().isEmpty());
        // Still usable for the next account.
        f.route("GET", QStringLiteral("/user/info/u9"), repotest::userJson(QStringLiteral("u9")));
        QCOMPARE(f.await(hub->userRepository().getUserById(QStringLiteral("u9"))).id, QStringLiteral("u9"));
    }

    void failedClearAllLeavesEveryRow()
    {
        fillEveryTable();
        // Fires for each friendship row about to be deleted, so fillEveryTable must have put one
        // there; RAISE(ABORT) then fails that delete statement.
        auto trigger = [](StoreSession &s) {
            s.execute(QStringLiteral("CREATE TRIGGER \"forced_failure\" BEFORE DELETE ON \"friendship\" "
                                     "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
        };
        f.await(f.db().write({}, std::move(trigger)));
        const auto before = counts();
        auto hub = RepositoryHub::create(f.db(), f.environment());
        kit::LogCapture log;
        QVERIFY_THROWS_EXCEPTION(StoreError, f.await(hub->clearAll()));
        QVERIFY2(log.contains(QStringLiteral("RepositoryHub: Error in clearAll: ")), qPrintable(log.all()));
        // The whole maps are compared, so a table emptied before the failing delete would show;
        // the chat_message check below proves the maps were not just zeros.
        QCOMPARE(counts(), before);
        QCOMPARE(before.value(QStringLiteral("chat_message")), qsizetype(1));
    }

    void membersAreBuiltOnce()
    {
        auto hub = RepositoryHub::create(f.db(), f.environment());
        QCOMPARE(&hub->database(), &f.db());
        QCOMPARE(&hub->chatRepository(), &hub->chatRepository());
    }
};

QTEST_GUILESS_MAIN(TestRepositoryHub)
#include "test_repository_hub.moc"
