/*
 * Checks the SQLite wrapper against a real file: values bound and read back, statements stepped by
 * hand, transactions, the cache of prepared statements, and the errors for bad SQL or a bad path.
 * init() gives every test a new directory, a connection and an empty table t, and cleanup() takes
 * them down again. Tests can therefore count rows and changes from zero.
 */
#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"

#include <QTemporaryDir>
#include <QTest>

// Lets SqlValue be the type of a column in the test data and be fetched with QFETCH.
Q_DECLARE_METATYPE(SqlValue)

class TestSqliteConnection : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_connection = std::make_unique<SqliteConnection>(m_dir->filePath(QStringLiteral("t.sqlite")));
        // The column has no declared type on purpose: SQLite then stores each value with the type
        // it was bound with. A declared type could convert it, and the type checks would test
        // SQLite's conversion instead of the wrapper.
        m_connection->execute(QStringLiteral("CREATE TABLE t (v)"));
    }

    void cleanup()
    {
        // The connection goes first, so that the file is closed before its directory is removed;
        // some systems refuse to delete an open file.
        m_connection.reset();
        m_dir.reset();
    }

    void boundValuesComeBackUnchanged_data()
    {
        QTest::addColumn<SqlValue>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("null") << SqlValue() << int(SqlValue::Type::null);
        QTest::newRow("zero") << SqlValue(0) << int(SqlValue::Type::integer);
        // This is 2^53 + 1, the first whole number a double can't hold. Passing through a double
        // would turn it into 9007199254740992.
        QTest::newRow("large") << SqlValue(qint64(9007199254740993)) << int(SqlValue::Type::integer);
        QTest::newRow("negative") << SqlValue(qint64(-1714588200)) << int(SqlValue::Type::integer);
        // SQLite has no boolean type, so true is stored as the integer 1 and comes back as such.
        QTest::newRow("true") << SqlValue(true) << int(SqlValue::Type::integer);
        QTest::newRow("real") << SqlValue(1.25) << int(SqlValue::Type::real);
        QTest::newRow("empty text") << SqlValue(QString()) << int(SqlValue::Type::text);
        // clang-format off
        QTest::newRow("unicode") << SqlValue(QStringLiteral("ñandú 🎮")) << int(SqlValue::Type::text);
        // As a bound value this is plain text. If it were pasted into the statement it could drop
        // t, which is why the test looks for the table afterwards.
        QTest::newRow("quotes") << SqlValue(QStringLiteral("'); DROP TABLE t; --")) << int(SqlValue::Type::text);
        // The length of 3 is given because the text would otherwise end at the nul, leaving just
        // "a". Binding and reading must go by length too.
        QTest::newRow("embedded nul") << SqlValue(QString::fromUtf8("a\0b", 3)) << int(SqlValue::Type::text);
        // clang-format on
    }

    void boundValuesComeBackUnchanged()
    {
        QFETCH(SqlValue, value);
        QFETCH(int, type);
        QCOMPARE(m_connection->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {value}), qint64(1));
        const QList<SqlRow> rows = m_connection->query(QStringLiteral("SELECT v FROM t"));
        QCOMPARE(rows.size(), 1);
        // The type is compared on its own so that a value converted on the way, such as an integer
        // read back as a real, is reported as that.
        QCOMPARE(int(rows.first().value(QStringLiteral("v")).type()), type);
        QVERIFY(rows.first().value(QStringLiteral("v")) == value);
        QVERIFY(m_connection->query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 't'")).size() == 1);
    }

    void statementSteppedByHand()
    {
        // Stores 0, 1 and 2. With 1 bound, the query below gives 1 and 2 and then ends; with 2
        // bound, it gives only 2.
        for (int i = 0; i < 3; ++i)
            m_connection->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
        SqliteStatement statement = m_connection->prepare(QStringLiteral("SELECT v FROM t WHERE v >= ? ORDER BY v"));
        QCOMPARE(statement.parameterCount(), 1);
        QVERIFY(statement.isReadOnly());
        // Parameters count from 1 while columns count from 0, as in SQLite's own interface.
        statement.bind(1, 1);
        QVERIFY(statement.step());
        QCOMPARE(statement.column(0), SqlValue(1));
        QCOMPARE(statement.columnName(0), QStringLiteral("v"));
        QVERIFY(statement.step());
        QVERIFY(!statement.step());
        // SQLite refuses new values for a statement that has been stepped and not reset.
        statement.reset();
        statement.bind(1, 2);
        QVERIFY(statement.step());
        QCOMPARE(statement.column(0), SqlValue(2));
        // The move carries the position along: the only row was already read, so the next step
        // reports the end.
        SqliteStatement moved = std::move(statement);
        QVERIFY(!moved.step());
        // Only prepared and never stepped, so nothing is deleted.
        QVERIFY(!m_connection->prepare(QStringLiteral("DELETE FROM t")).isReadOnly());
    }

    void badStatementsFail_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<SqlValue>>("params");
        // clang-format off
        QTest::newRow("syntax") << QStringLiteral("SELEC 1") << QList<SqlValue>();
        QTest::newRow("unknown table") << QStringLiteral("SELECT * FROM nowhere") << QList<SqlValue>();
        // SQLite itself would treat a missing value as NULL and insert the row, so the wrapper has
        // to compare the counts.
        QTest::newRow("too few values") << QStringLiteral("INSERT INTO t VALUES (?)") << QList<SqlValue>();
        // The braces make a list holding the single value 2, not a list of two values, for a
        // statement that takes none.
        QTest::newRow("too many values") << QStringLiteral("INSERT INTO t VALUES (1)") << QList<SqlValue>{2};
        // SQLite compiles only the first statement and hands back the rest. Ignoring that rest
        // would drop the DELETE without a word.
        QTest::newRow("second statement") << QStringLiteral("SELECT 1; DELETE FROM t") << QList<SqlValue>();
        QTest::newRow("empty") << QStringLiteral("  ") << QList<SqlValue>();
        // clang-format on
    }

    void badStatementsFail()
    {
        QFETCH(QString, sql);
        QFETCH(QList<SqlValue>, params);
        m_connection->execute(QStringLiteral("INSERT INTO t VALUES (7)"));
        QVERIFY_THROWS_EXCEPTION(SqliteError, m_connection->query(sql, params));
        // The one row from before must still be alone: neither the rejected inserts nor the DELETE
        // may have had an effect.
        QCOMPARE(m_connection->query(QStringLiteral("SELECT COUNT(*) FROM t")).first().values().first(), SqlValue(1));
    }

    void transactionRollsBackUnlessCommitted()
    {
        {
            // Leaving the block without commit() makes the destructor roll back.
            SqliteTransaction transaction(*m_connection);
            m_connection->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            QVERIFY(m_connection->inTransaction());
        }
        QVERIFY(!m_connection->inTransaction());
        QCOMPARE(m_connection->query(QStringLiteral("SELECT COUNT(*) FROM t")).first().values().first(), SqlValue(0));
        {
            SqliteTransaction transaction(*m_connection);
            m_connection->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            transaction.commit();
        }
        QCOMPARE(m_connection->query(QStringLiteral("SELECT COUNT(*) FROM t")).first().values().first(), SqlValue(1));
        // The rolled-back row gave its rowid free again, so the committed one also gets 1.
        QCOMPARE(m_connection->lastInsertRowId(), qint64(1));
        // SQLite's count of changes is not taken back by a rollback: one insert undone plus one
        // committed makes 2.
        QCOMPARE(m_connection->totalChanges(), qint64(2));
    }

    void statementsAreKeptPreparedAndReset()
    {
        const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
        const QString select = QStringLiteral("SELECT v FROM t ORDER BY v");
        SqliteStatement *kept = nullptr;
        {
            const SqliteStatementUse use = m_connection->cached(insert);
            // The address is kept only to compare it later, which shows whether the same prepared
            // statement is handed out again.
            kept = &*use;
            use->bind(1, 1);
            use->step();
        }
        {
            // The same statement, with its values cleared.
            const SqliteStatementUse use = m_connection->cached(insert);
            QCOMPARE(&*use, kept);
            // Stepped without binding: a value left over from the first use would insert 1 again,
            // while a cleared one inserts NULL.
            use->step();
        }
        const QList<SqlRow> rows = m_connection->query(select);
        QCOMPARE(rows.size(), 2);
        // SQLite sorts NULL before all other values, so the row from the unbound step comes first.
        QCOMPARE(rows.at(0).value(QStringLiteral("v")), SqlValue());
        QCOMPARE(rows.at(1).value(QStringLiteral("v")), SqlValue(1));
        {
            // Stepped part-way by one caller, used again further down: that one gets its own.
            const SqliteStatementUse outer = m_connection->cached(select);
            QVERIFY(outer->step());
            const SqliteStatementUse inner = m_connection->cached(select);
            QVERIFY(&*inner != &*outer);
            QVERIFY(inner->step());
            QCOMPARE(inner->column(0), outer->column(0));
        }
        // A failed run leaves the kept statement usable.
        QVERIFY_THROWS_EXCEPTION(SqliteError, m_connection->execute(insert, {}));
        QCOMPARE(m_connection->execute(insert, {3}), qint64(1));
        QCOMPARE(m_connection->query(select).size(), 3);
        // The cache keeps the most recently used, never more than its capacity.
        for (int i = 0; i < SqliteConnection::kCacheCapacity + 10; ++i)
            m_connection->query(QStringLiteral("SELECT %1").arg(i));
        QCOMPARE(m_connection->cachedCount(), SqliteConnection::kCacheCapacity);
        // The newer texts have pushed this one out of the cache, so it is prepared again and must
        // give the same three rows.
        QCOMPARE(m_connection->query(select).size(), 3);
    }

    void userVersion()
    {
        // A new file starts at 0, and creating a table doesn't change that.
        QCOMPARE(m_connection->userVersion(), 0);
        m_connection->setUserVersion(7);
        QCOMPARE(m_connection->userVersion(), 7);
    }

    void unopenableFileFails()
    {
        // SQLite creates a missing file but not missing directories. The constructor itself
        // throws, so no connection without an open file is left behind.
        QVERIFY_THROWS_EXCEPTION(SqliteError,
                                 SqliteConnection(m_dir->filePath(QStringLiteral("missing/dir/x.sqlite"))));
    }

private:
    // Declared before the connection: members are destroyed in reverse order, so here too the file
    // would be closed before its directory goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteConnection> m_connection;
};

QTEST_GUILESS_MAIN(TestSqliteConnection)
#include "test_sqlite_connection.moc"
