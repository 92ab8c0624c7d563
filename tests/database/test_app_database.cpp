/*
 * Exercises the database server and its clients from end to end. The usual course is to open a
 * store on a new file, attach a live query that records what it delivers, change rows, then let
 * settle drain the queue before counting deliveries. Deliveries arrive through the event loop of
 * the thread that subscribed, so a count taken right after a write would prove nothing. Where the
 * server's own queue is tested, jobs are posted to it directly and the file is read through a
 * separate connection.
 */
#include "store_test_util.h"

#include "database/app_database_managers.h"
#include "database/store_error.h"
#include "platform/app_log.h"
#include "platform/spawn.h"

#include <QStandardPaths>
#include <QTest>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

#include <atomic>

using namespace storetest;

namespace {

// A second thread with an event loop and an AppDatabase of its own on the same server.
class ClientThread
{
public:
    // The thread starts first and the database is built by a queued call, so that it comes into
    // being on the thread that uses it. The constructor does not wait for this; work queued later
    // through run comes after it in the event queue.
    explicit ClientThread(std::shared_ptr<DatabaseServer> server)
    {
        m_thread.start();
        // A receiver for queued calls. It has no parent, since an object with a parent cannot be
        // moved to another thread.
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        run([this, server] { db = std::make_unique<AppDatabase>(server); });
    }

    ~ClientThread()
    {
        run([this] {
            db.reset();
            delete m_context;
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Returns before work has run. What work captures by reference must therefore live until the
    // test has seen it finish.
    template<class F>
    void run(F work)
    {
        QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
    }

    QThread *thread() { return &m_thread; }

    std::unique_ptr<AppDatabase> db; // touched only on the thread
    // Written on the client's thread and polled from the test's, hence atomic. finished also
    // counts runs that ended in an error.
    std::atomic_int finished{0};
    std::atomic_int failures{0};

private:
    QThread m_thread;
    QObject *m_context = nullptr;
};

// Does count rounds of two jobs: insert one user, then append prefix to the joined list of the
// match called shared. With prefix a and count 100 it leaves users a0 to a99 and a hundred times a
// in the list. prefix is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> insertUsers(AppDatabase *db, QString prefix, int count, ClientThread *client)
{
    try {
        for (int i = 0; i < count; ++i) {
            const UserCompanion user = userCompanion(prefix + QString::number(i));
            co_await db->insertOrUpdate(user);
            // Read, change and write in one transaction: no other job runs in between.
            const QStringList tables{QStringLiteral("match")};
            // Split into a read and a later write, two threads could both see [a] and store [a, a]
            // and [a, b], losing one entry.
            auto append = [prefix](StoreSession &s) {
                const auto match = s.selectRow(MatchTable(), QStringLiteral("WHERE \"id\" = 'shared'"));
                // Without the shared row the job is a successful no-op, which the one-user test
                // relies on.
                if (!match)
                    return qint64(0);
                MatchCompanion joined;
                joined.joined = QStringList(match->joined) << prefix;
                return s.update(joined, QStringLiteral("\"id\" = 'shared'"));
            };
            co_await db->transaction(tables, std::move(append));
        }
    } catch (const std::exception &error) {
        appLog().error(QStringLiteral("insertUsers: "), error);
        // Raised before finished, so a test that has seen finished reach its target reads the
        // final number of failures.
        ++client->failures;
    }
    ++client->finished;
}

// An exception_ptr cannot be inspected, so it is thrown again to reach its text. It must not be
// null, and an exception not derived from std::exception passes on to the caller.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// Collects what a live query hands over, and on which thread.
struct Recorder {
    QList<QStringList> emissions;
    QStringList errors;
    QList<QThread *> threads;

    // The callbacks keep a pointer to this recorder, so it must outlive the returned handle; the
    // tests declare the recorder first, which destroys the handle before it.
    LiveQuery watchUsers(AppDatabase &db)
    {
        auto query = [](StoreSession &s) {
            QStringList ids;
            for (const UserData &user : s.selectRows(UserTable(), QStringLiteral("ORDER BY \"id\"")))
                ids << user.id;
            return ids;
        };
        return db.watch<QStringList>(
            {QStringLiteral("user")}, query,
            [this](QStringList ids) {
                emissions << ids;
                threads << QThread::currentThread();
            },
            [this](std::exception_ptr error) { errors << errorText(error); });
    }
};

// Every delivery caused by jobs queued so far has arrived once a read from db returns.
void settle(AppDatabase &db)
{
    // The read does no work of its own; what counts is its place in the queue.
    auto nothing = [](StoreSession &) { return 0; };
    wait(db.read(nothing));
}

} // namespace

class TestAppDatabase : public QObject
{
    Q_OBJECT

private slots:
    void liveQueryStartsWithCurrentRows()
    {
        TempStore store;
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("a"))));
        Recorder recorder;
        // Subscribing after the insert means the row can only come from the query's first run, not
        // from a wake.
        LiveQuery live = recorder.watchUsers(store.db());
        QTRY_COMPARE(recorder.emissions.size(), 1);
        QCOMPARE(recorder.emissions.first(), QStringList{QStringLiteral("a")});
        QCOMPARE(recorder.threads.first(), QThread::currentThread());
        QVERIFY(live.isActive());
    }

    void writeFromSecondThreadWakesUiLiveQuery()
    {
        TempStore store;
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(store.db());
        QTRY_COMPARE(recorder.emissions.size(), 1);

        ClientThread client(store.db().server());
        client.run([&client] {
            spawn(insertUsers(client.db.get(), QStringLiteral("t"), 1, &client), QStringLiteral("test"));
        });
        // The shared match row the helper appends to is missing, so only the user lands.
        QTRY_COMPARE(client.finished.load(), 1);
        // The isEmpty check guards last(). The content of the latest emission is compared, not how
        // many came before.
        QTRY_VERIFY(!recorder.emissions.isEmpty() && recorder.emissions.last() == QStringList{QStringLiteral("t0")});
        for (QThread *thread : recorder.threads)
            QCOMPARE(thread, QThread::currentThread());
    }

    void writeToAnotherTableDoesNotWake()
    {
        TempStore store;
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(store.db());
        QTRY_COMPARE(recorder.emissions.size(), 1);

        ClientThread client(store.db().server());
        client.run([&client] {
            // A coroutine lambda without captures: the lambda object is gone once the queued call
            // returns, while parameters are copied into the coroutine's own frame.
            auto write = [](AppDatabase *db, ClientThread *c) -> QCoro::Task<> {
                co_await db->insertOrUpdate(matchCompanion(QStringLiteral("m1")));
                ++c->finished;
            };
            spawn(write(client.db.get(), &client), QStringLiteral("test"));
        });
        QTRY_COMPARE(client.finished.load(), 1);
        // A missing delivery cannot be waited for. Draining the queue and the event loop first
        // gives an unwanted one the chance to show up.
        settle(store.db());
        QCoreApplication::processEvents();
        QCOMPARE(recorder.emissions.size(), 1);

        // The counterpart: the same subscription does react to its own table, so the silence above
        // was not a dead query.
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("b"))));
        settle(store.db());
        QCOMPARE(recorder.emissions.size(), 2);
        QCOMPARE(recorder.emissions.last(), QStringList{QStringLiteral("b")});
    }

    void wholeTableDeletesWake_data()
    {
        QTest::addColumn<bool>("throughManager");
        QTest::newRow("plain statement") << false;
        QTest::newRow("table manager") << true;
    }

    void wholeTableDeletesWake()
    {
        QFETCH(bool, throughManager);
        TempStore store;
        auto &db = store.db();
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("a"))));
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("b"))));
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(db);
        QTRY_COMPARE(recorder.emissions.size(), 1);
        QCOMPARE(recorder.emissions.first().size(), 2);

        qint64 deleted = 0;
        if (throughManager) {
            deleted = wait(AppDatabaseManagers(db).user().deleteAll());
        } else {
            // SQLite can clear a table on a DELETE without WHERE without calling its update hook
            // for the rows, so a wake that rested on that hook alone would be missed.
            auto job = [](StoreSession &s) { return s.execute(QStringLiteral("DELETE FROM \"user\"")); };
            deleted = wait(db.write({QStringLiteral("user")}, job));
        }
        QCOMPARE(deleted, qint64(2));
        settle(db);
        // One first result plus one wake: two deleted rows still give a single emission.
        QCOMPARE(recorder.emissions.size(), 2);
        QVERIFY(recorder.emissions.last().isEmpty());

        // Emptying an empty table changes nothing and wakes nothing.
        QCOMPARE(wait(AppDatabaseManagers(db).user().deleteAll()), qint64(0));
        settle(db);
        QCOMPARE(recorder.emissions.size(), 2);
    }

    void managersEmptyReferencedTables()
    {
        TempStore store;
        auto &db = store.db();
        GameCompanion game;
        game.id = QStringLiteral("g1");
        game.name = game.slug = game.description = QStringLiteral("x");
        game.apiId = qint64(1);
        game.platforms = QList<PlatformId>();
        game.screenshots = QStringList();
        wait(db.insertOrUpdate(game));
        // Its game g1 is stored but its user u1 is not; the insert goes through all the same.
        wait(db.insertOrUpdate(matchCompanion(QStringLiteral("m1"))));
        const AppDatabaseManagers managers(db);
        QCOMPARE(wait(managers.game().deleteAll()), qint64(1));
        auto matches = [](StoreSession &s) { return s.selectRows(MatchTable()); };
        QCOMPARE(wait(db.read(matches)).first().game, QStringLiteral("g1")); // no cascade
        QCOMPARE(wait(managers.match().deleteAll()), qint64(1));
        QCOMPARE(wait(managers.friendship().deleteAll()), qint64(0));
        // The developer table view reads every table as stored.
        auto everything = [](StoreSession &s) {
            QStringList counts;
            // Builds text such as game=0 in the order of allTables, so the comparison also pins
            // that order and the table names.
            for (const SqlTable *table : schema::allTables())
                counts << table->tableName() + QLatin1Char('=') + QString::number(s.selectAll(*table).size());
            return counts;
        };
        QCOMPARE(wait(db.read(everything)).join(QLatin1Char(' ')),
                 QStringLiteral("user=0 friendship=0 game=0 match=0 conversation=0 chat_message=0 attachment=0 "
                                "notification=0 notifications_config=0"));
        QCOMPARE(wait(managers.chatMessage().deleteAll()), qint64(0));
    }

    void twoThreadsWritingAtOnceLoseNothing()
    {
        TempStore store;
        auto &db = store.db();
        MatchCompanion shared = matchCompanion(QStringLiteral("shared"));
        // The builder puts u1 into the list; clearing it leaves room for the two threads' entries
        // alone.
        shared.joined = QStringList();
        wait(db.insertOrUpdate(shared));
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(db);

        constexpr int kEach = 100;
        ClientThread first(db.server());
        ClientThread second(db.server());
        first.run(
            [&first] { spawn(insertUsers(first.db.get(), QStringLiteral("a"), kEach, &first), QStringLiteral("a")); });
        second.run([&second] {
            spawn(insertUsers(second.db.get(), QStringLiteral("b"), kEach, &second), QStringLiteral("b"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(first.finished.load() + second.finished.load(), 2, 60000);
        QCOMPARE(first.failures.load() + second.failures.load(), 0);

        auto count = [](StoreSession &s) { return s.selectRows(UserTable()).size(); };
        QCOMPARE(wait(db.read(count)), qsizetype(2 * kEach));
        // No condition is needed, as shared is the one match stored. The dereference relies on
        // that row being there.
        auto joined = [](StoreSession &s) { return s.selectRow(MatchTable())->joined; };
        const QStringList list = wait(db.read(joined));
        QCOMPARE(list.size(), 2 * kEach);
        QCOMPARE(list.count(QStringLiteral("a")), kEach);
        QCOMPARE(list.count(QStringLiteral("b")), kEach);
        QTRY_COMPARE(recorder.emissions.last().size(), 2 * kEach);
    }

    void failingLiveQueryReportsAndGoesOn()
    {
        TempStore store;
        auto &db = store.db();
        QStringList emissions;
        QStringList errors;
        // Fails while exactly one user is stored.
        auto query = [](StoreSession &s) {
            const QList<UserData> users = s.selectRows(UserTable());
            // The three states of the test: 0 users gives the text 0, 1 throws, 2 gives the text
            // 2. The last shows the subscription survived the error.
            if (users.size() == 1)
                throw StoreReadError(QStringLiteral("one is a bad number"));
            return QString::number(users.size());
        };
        LiveQuery live = db.watch<QString>(
            {QStringLiteral("user")}, query, [&emissions](QString rows) { emissions << rows; },
            [&errors](std::exception_ptr error) { errors << errorText(error); });
        QTRY_COMPARE(emissions, QStringList{QStringLiteral("0")});

        wait(db.insertOrUpdate(userCompanion(QStringLiteral("a"))));
        settle(db);
        QCOMPARE(errors, QStringList{QStringLiteral("one is a bad number")});
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("b"))));
        settle(db);
        QCOMPARE(emissions, (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
        QCOMPARE(errors.size(), 1);
    }

    void unreadableRowReachesTheLiveQueryAsError()
    {
        TempStore store;
        auto &db = store.db();
        // Stays 0 through the first, empty result, so a 1 at the end can only come from the run
        // after the repair.
        int rows = 0;
        QStringList errors;
        auto query = [](StoreSession &s) { return s.selectRows(GameTable()); };
        LiveQuery live = db.watch<QList<GameData>>(
            {QStringLiteral("game")}, query, [&rows](QList<GameData> games) { rows = int(games.size()); },
            [&errors](std::exception_ptr error) { errors << errorText(error); });
        // Plain SQL stores a platforms value the reader refuses, [3], whereas [4] below is
        // accepted. Writing it succeeds; the error appears when the live query reads the row.
        auto bad = [](StoreSession &s) {
            s.execute(QStringLiteral("INSERT INTO game (id, name, slug, api_id, platforms, screenshots, description) "
                                     "VALUES ('g1', 'n', 's', 1, '[3]', '[]', 'd')"));
        };
        wait(db.write({QStringLiteral("game")}, bad));
        settle(db);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QLatin1String("platforms")), qPrintable(errors.first()));
        auto mend = [](StoreSession &s) { s.execute(QStringLiteral("UPDATE game SET platforms = '[4]'")); };
        wait(db.write({QStringLiteral("game")}, mend));
        settle(db);
        QCOMPARE(rows, 1);
    }

    void cancelledLiveQueryStaysQuiet()
    {
        TempStore store;
        auto &db = store.db();
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(db);
        QTRY_COMPARE(recorder.emissions.size(), 1);
        live.cancel();
        QVERIFY(!live.isActive());
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("a"))));
        settle(db);
        QCoreApplication::processEvents();
        QCOMPARE(recorder.emissions.size(), 1);

        // Moved-from handles cancel nothing; the moved-to one owns the query.
        LiveQuery moved = recorder.watchUsers(db);
        // From here the recorder serves one active query: its first result brings the total to 2,
        // the write of b to 3. A second delivery per write would show as 4.
        LiveQuery owner = std::move(moved);
        settle(db);
        QCOMPARE(recorder.emissions.size(), 2);
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("b"))));
        settle(db);
        QCOMPARE(recorder.emissions.size(), 3);
    }

    void failedTransactionWakesNothing()
    {
        TempStore store;
        auto &db = store.db();
        Recorder recorder;
        LiveQuery live = recorder.watchUsers(db);
        QTRY_COMPARE(recorder.emissions.size(), 1);
        // The insert succeeds before the throw, so there is a real row to roll back.
        auto batch = [](StoreSession &s) {
            s.insertOrUpdate(userCompanion(QStringLiteral("a")));
            throw StoreStateError(QStringLiteral("changed my mind"));
        };
        QVERIFY_THROWS_EXCEPTION(StoreStateError, wait(db.transaction({QStringLiteral("user")}, batch)));
        settle(db);
        QCOMPARE(recorder.emissions.size(), 1);
        auto count = [](StoreSession &s) { return s.selectRows(UserTable()).size(); };
        QCOMPARE(wait(db.read(count)), qsizetype(0));

        // An explicit change signal wakes the query even without a changed row.
        db.notifyChanged({QStringLiteral("user")});
        settle(db);
        QCOMPARE(recorder.emissions.size(), 2);
    }

    void clientsFindTheServerByName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.sqlite"));
        auto first = DatabaseServer::connect(QStringLiteral("test-name"), path);
        auto second = DatabaseServer::connect(QStringLiteral("test-name"), path);
        QCOMPARE(first.get(), second.get());
        const DatabaseServer *old = first.get();
        // The server lives as long as someone holds it, so both pointers have to let go.
        first.reset();
        second.reset();
        // The name was removed with its server; the next connect starts a new one.
        auto third = DatabaseServer::connect(QStringLiteral("test-name"), path);
        QVERIFY(third);
        QCOMPARE(third->filePath(), path);
        Q_UNUSED(old);
    }

    void pendingWritesRunBeforeShutDown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tervalin.sqlite"));
        auto server = DatabaseServer::start(path);
        std::atomic_int done{0};
        for (int i = 0; i < 50; ++i) {
            DatabaseJob job;
            job.kind = DatabaseJob::Kind::write;
            job.tables = {QStringLiteral("user")};
            job.run = [i](StoreSession &s) { s.insertOrUpdate(userCompanion(QString::number(i))); };
            job.done = [&done](std::exception_ptr error) {
                if (!error)
                    ++done;
            };
            server->post(std::move(job));
        }
        server.reset(); // the last holder lets go with the writes still queued
        // Compared without waiting: reset has to return only after the queued jobs and their done
        // callbacks have run.
        QCOMPARE(done.load(), 50);
        // Opened once the server is gone, so it counts what reached the file: ids 0 to 49.
        const SqliteConnection connection(path);
        QCOMPARE(connection.query(QStringLiteral("SELECT COUNT(*) FROM user")).first().values().first(), SqlValue(50));
    }

    // Writes queued behind a busy thread commit together: a failing one is undone and fails
    // alone, every caller hears only after the commit holding its write, and a read queued
    // between writes ends the group (it sees the writes before it, none after it).
    void queuedWritesCommitAsOneGroup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tervalin.sqlite"));
        auto server = DatabaseServer::start(path);
        auto committedUsers = [path] {
            // A new connection per call sees committed rows only, and is not shared between the
            // callbacks and jobs that ask.
            const SqliteConnection outside(path);
            return outside.query(QStringLiteral("SELECT COUNT(*) FROM user")).first().values().first().integer();
        };
        QSemaphore started;
        QSemaphore release;
        DatabaseJob blocker;
        blocker.run = [&started, &release](StoreSession &) {
            started.release();
            release.acquire();
        };
        blocker.done = [](std::exception_ptr) {};
        server->post(std::move(blocker));
        // From here the server is stuck inside the blocker, so the jobs posted next pile up and
        // are there together when it is released.
        started.acquire();

        // committedThen is the number of users a separate connection saw at the moment the
        // callback ran.
        struct Heard {
            QString name;
            bool failed = false;
            qint64 committedThen = 0;
        };
        std::mutex mutex;
        QList<Heard> heard;
        qint64 seenOutsideInsideGroup = -1;
        auto post = [&](const QString &name, std::function<void(StoreSession &)> run) {
            DatabaseJob job;
            job.kind = DatabaseJob::Kind::write;
            job.tables = {QStringLiteral("user")};
            job.run = std::move(run);
            // name is copied, as post's parameter is gone when the callback runs. The rest is held
            // by reference and stays valid, because the server is shut down inside this function.
            job.done = [&, name](std::exception_ptr error) {
                const qint64 committed = committedUsers();
                const std::lock_guard lock(mutex);
                heard << Heard{name, bool(error), committed};
            };
            server->post(std::move(job));
        };
        auto insert = [](const QString &id) { return [id](StoreSession &s) { s.insertOrUpdate(userCompanion(id)); }; };
        post(QStringLiteral("w0"), insert(QStringLiteral("a")));
        post(QStringLiteral("w1"), insert(QStringLiteral("b")));
        // Inserts before it throws, so undoing it must take out a row while a and b stay in the
        // open transaction.
        post(QStringLiteral("failing"), [](StoreSession &s) {
            s.insertOrUpdate(userCompanion(QStringLiteral("undone")));
            throw StoreStateError(QStringLiteral("refused"));
        });
        post(QStringLiteral("w3"), [&seenOutsideInsideGroup, committedUsers](StoreSession &s) {
            s.insertOrUpdate(userCompanion(QStringLiteral("c")));
            // Asked from inside the group: a, b and c are inserted by now, but an outside
            // connection must still see 0 users.
            seenOutsideInsideGroup = committedUsers();
        });
        qint64 readCount = -1;
        DatabaseJob read;
        read.run = [&readCount](StoreSession &s) { readCount = s.selectRows(UserTable()).size(); };
        read.done = [](std::exception_ptr) {};
        server->post(std::move(read));
        post(QStringLiteral("w5"), insert(QStringLiteral("d")));
        // Released after the last post; earlier, part of the jobs could have been committed on
        // their own.
        release.release();
        server.reset(); // runs everything queued, then stops

        // Nothing of the group was committed while it ran: one transaction.
        QCOMPARE(seenOutsideInsideGroup, qint64(0));
        QCOMPARE(readCount, qint64(3));
        QCOMPARE(heard.size(), 5);
        const QStringList order{QStringLiteral("w0"), QStringLiteral("w1"), QStringLiteral("failing"),
                                QStringLiteral("w3"), QStringLiteral("w5")};
        // The first group commits a, b and c, so its four callbacks see 3, the failing one
        // included. w5 adds d and sees 4.
        for (int i = 0; i < heard.size(); ++i) {
            QCOMPARE(heard.at(i).name, order.at(i));
            QCOMPARE(heard.at(i).failed, heard.at(i).name == QStringLiteral("failing"));
            // Heard only once the commit that holds the write was done.
            QCOMPARE(heard.at(i).committedThen, i < 4 ? qint64(3) : qint64(4));
        }
        const SqliteConnection outside(path);
        QCOMPARE(outside.query(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM user ORDER BY id)"))
                     .first()
                     .values()
                     .first(),
                 SqlValue(QStringLiteral("a,b,c,d")));
    }

    void instanceOpensTheDefaultFileOncePerThread()
    {
        // AppDataLocation is built from these two names, so they are set before the path is asked
        // for and keep the test away from other data.
        QCoreApplication::setOrganizationName(QStringLiteral("tervalin-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("store"));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(!folder.isEmpty());
        const QString expected = QDir(folder).filePath(QStringLiteral("tervalin.sqlite"));
        // A file left by an earlier run would spoil the count of 1 expected below.
        QFile::remove(expected);

        QStringList debugLines;
        const int observer = appLog().addObserver([&debugLines](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::debug)
                debugLines << record.message;
        });
        AppDatabase &db = AppDatabase::instance();
        appLog().removeObserver(observer);
        QCOMPARE(debugLines, QStringList{QStringLiteral("AppDatabase: database connected")});
        QCOMPARE(&AppDatabase::instance(), &db);
        QCOMPARE(db.filePath(), expected);
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("main"))));
        QVERIFY(QFile::exists(expected));

        // Another thread gets an AppDatabase of its own, served by the same server.
        std::atomic<AppDatabase *> other{nullptr};
        std::atomic<DatabaseServer *> otherServer{nullptr};
        std::atomic_int seen{-1};
        QThread thread;
        thread.start();
        QObject context;
        // A stack object on loan to the thread: it has to come back before it is destroyed here.
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(&context, [&] {
            AppDatabase &mine = AppDatabase::instance();
            other = &mine;
            otherServer = mine.server().get();
            auto read = [](AppDatabase *d, std::atomic_int *out) -> QCoro::Task<> {
                auto count = [](StoreSession &s) { return int(s.selectRows(UserTable()).size()); };
                *out = co_await d->read(std::move(count));
            };
            spawn(read(&mine, &seen), QStringLiteral("test"));
        });
        // seen is written after other and otherServer, so once it is 1 both pointers are set.
        QTRY_COMPARE(seen.load(), 1);
        QVERIFY(other.load() != &db);
        QCOMPARE(otherServer.load(), db.server().get());
        // An object can be pushed away only from the thread it lives on, so the call runs there.
        // It blocks so that context is back before the thread stops.
        QMetaObject::invokeMethod(
            &context, [&context] { context.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        // The main thread's instance lives on until the process ends.
        QCOMPARE(&AppDatabase::instance(), &db);
        // Fixes the table count, the position of match (index 3, the fourth) and the schema
        // version, so a change to the schema has to be made here too.
        QCOMPARE(schema::allTables().size(), 9);
        QCOMPARE(db.allTables().at(3)->tableName(), QStringLiteral("match"));
        QCOMPARE(db.match().tableName(), QStringLiteral("match"));
        QCOMPARE(db.notificationsConfig().tableName(), QStringLiteral("notifications_config"));
        QCOMPARE(AppDatabase::schemaVersion, 2);
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "test_app_database.moc"
