/*
 * Pins the SQLite file that the store leaves on disk and how the table objects read it back: exact
 * table statements, creation order, indexes, defaults, constraints, and what opening does for each
 * file version. A typical test takes a TempStore, may write a prepared file at its path with a
 * plain SqliteConnection, then makes the first read through the store's AppDatabase, which opens
 * the file. After store.close() the file is inspected directly with rawQuery or compared byte for
 * byte with fileDigest. Prepared files have to be written before the first use of store.db(). The
 * mapping tests at the end need no file where a hand-built SqlRow is enough.
 */
#include "store_test_util.h"

#include "database/store_error.h"

#include <QTest>

using namespace storetest;

namespace {

// The default clause expected on timestamp columns that the database fills itself. strftime gives
// its seconds as text, so the cast makes the value an integer. The fragments in front of it end in
// a space, so it is appended as it stands.
const char *const kNow = "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// Gives the full expected statement for one table, or an empty string for a name not in the hash,
// so an unknown table shows up as a failed comparison. The texts are written out by hand rather
// than built from the schema classes: otherwise a change there would change both sides and go
// unnoticed.
QString expectedCreate(const char *name)
{
    const QString now = QString::fromLatin1(kNow);
    // Column order counts as much as the wording: the INSERT statements without a column list, and
    // the values in matchRow, rely on it. In "match", for example, private is the ninth column and
    // lan_enabled the eighteenth and last.
    const QHash<QString, QString> texts{
        {QStringLiteral("user"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"user\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
                        "\"username\" TEXT NOT NULL, \"thumb\" TEXT NOT NULL, \"image\" TEXT NOT NULL, "
                        "\"last_updated\" INTEGER NOT NULL ")
             + now + QStringLiteral(", \"subscription_status\" INTEGER NOT NULL, PRIMARY KEY (\"id\"));")},
        {QStringLiteral("friendship"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"friendship\" (\"id\" TEXT NOT NULL, \"user\" TEXT NOT NULL "
                        "REFERENCES user (id), \"status\" INTEGER NOT NULL, \"created_at\" INTEGER NOT NULL, "
                        "\"last_updated\" INTEGER NOT NULL ")
             + now + QStringLiteral(", PRIMARY KEY (\"id\"));")},
        {QStringLiteral("game"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"game\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
                        "\"slug\" TEXT NOT NULL, \"api_id\" INTEGER NOT NULL UNIQUE, \"platforms\" TEXT NOT NULL, "
                        "\"background\" TEXT NULL, \"screenshots\" TEXT NOT NULL, \"description\" TEXT NOT NULL, "
                        "\"last_updated\" INTEGER NOT NULL ")
             + now + QStringLiteral(", PRIMARY KEY (\"id\"));")},
        {QStringLiteral("match"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"match\" (\"id\" TEXT NOT NULL, \"game\" TEXT NOT NULL "
                        "REFERENCES game (id), \"title\" TEXT NOT NULL, \"platform\" INTEGER NOT NULL, \"date\" "
                        "INTEGER NOT NULL, \"user\" TEXT NOT NULL REFERENCES user (id), \"description\" TEXT NOT "
                        "NULL, \"duration\" INTEGER NOT NULL, \"private\" INTEGER NOT NULL CHECK (\"private\" IN "
                        "(0, 1)), \"tournament\" TEXT NULL, \"status\" INTEGER NOT NULL, \"joined\" TEXT NOT NULL, "
                        "\"inviteds\" TEXT NOT NULL, \"blocked_users\" TEXT NOT NULL, \"created_at\" INTEGER NOT "
                        "NULL, \"last_updated\" INTEGER NOT NULL ")
             + now
             + QStringLiteral(", \"updated_at\" INTEGER NULL, \"lan_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK "
                              "(\"lan_enabled\" IN (0, 1)), PRIMARY KEY (\"id\"));")},
        {QStringLiteral("conversation"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"conversation\" (\"id\" TEXT NOT NULL, \"unread_count\" "
                        "INTEGER NOT NULL DEFAULT 0, \"has_reached_end\" INTEGER NOT NULL DEFAULT 0 CHECK "
                        "(\"has_reached_end\" IN (0, 1)), PRIMARY KEY (\"id\"));")},
        {QStringLiteral("chat_message"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"chat_message\" (\"id\" TEXT NOT NULL, \"status\" INTEGER "
                        "NOT NULL, \"content\" TEXT NOT NULL, \"conversation\" TEXT NOT NULL, \"creator\" TEXT NOT "
                        "NULL REFERENCES user (id), \"date\" INTEGER NOT NULL, \"updated_at\" INTEGER NULL, "
                        "\"parent_message\" TEXT NULL REFERENCES chat_message (id), \"type\" INTEGER NOT NULL, "
                        "\"send_state\" INTEGER NOT NULL DEFAULT 2, \"send_error\" TEXT NULL, \"client_id\" TEXT "
                        "NULL, PRIMARY KEY (\"id\"));")},
        {QStringLiteral("attachment"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"attachment\" (\"id\" TEXT NOT NULL, \"message\" TEXT NOT "
                        "NULL REFERENCES chat_message (id), \"thumb\" TEXT NULL, \"file\" TEXT NOT NULL, \"type\" "
                        "INTEGER NOT NULL, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NULL, PRIMARY "
                        "KEY (\"id\"));")},
        {QStringLiteral("notification"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"notification\" (\"id\" TEXT NOT NULL, \"type\" INTEGER NOT "
                        "NULL, \"title\" TEXT NOT NULL, \"thumb\" TEXT NULL, \"sender\" TEXT NULL REFERENCES user "
                        "(id), \"path\" TEXT NOT NULL, \"read\" INTEGER NOT NULL CHECK (\"read\" IN (0, 1)), "
                        "\"date\" INTEGER NOT NULL, \"created_at\" INTEGER NOT NULL ")
             + now + QStringLiteral(", PRIMARY KEY (\"id\"));")},
        {QStringLiteral("notifications_config"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"notifications_config\" (\"origin\" TEXT NOT NULL, \"type\" "
                        "INTEGER NOT NULL, \"status\" INTEGER NOT NULL, \"change_at\" INTEGER NULL);")},
    };
    return texts.value(QLatin1String(name));
}

// The order of creation, used both as the index into schema::allTables() and against the order of
// sqlite_master. A table comes after the other tables it references, so a new one that references
// user or game belongs after them.
const QStringList kTableOrder{
    QStringLiteral("user"),       QStringLiteral("friendship"),   QStringLiteral("game"),
    QStringLiteral("match"),      QStringLiteral("conversation"), QStringLiteral("chat_message"),
    QStringLiteral("attachment"), QStringLiteral("notification"), QStringLiteral("notifications_config")};

// Reads a file through a connection of its own, past AppDatabase, so that looking at the file
// cannot trigger a schema step. Callers close the store first, and this connection is gone again
// when the function returns.
QList<SqlRow> rawQuery(const QString &path, const QString &sql)
{
    const SqliteConnection connection(path);
    return connection.query(sql);
}

// Forces the opening by running a first read, and returns the version the file has after any
// schema step. An opening that fails comes out of wait() as an exception, which the failure tests
// catch around this call.
int waitForOpen(AppDatabase &db)
{
    return int(wait(db.read([](StoreSession &s) {
        return s.select(QStringLiteral("PRAGMA user_version")).first().values().first().integer();
    })));
}

// Version 1's chat_message, with its pending flag.
const char *const kVersionOneChatMessage
    = "CREATE TABLE IF NOT EXISTS \"chat_message\" (\"id\" TEXT NOT NULL, \"status\" INTEGER NOT NULL, \"content\" "
      "TEXT NOT NULL, \"conversation\" TEXT NOT NULL, \"creator\" TEXT NOT NULL REFERENCES user (id), \"date\" "
      "INTEGER NOT NULL, \"updated_at\" INTEGER NULL, \"parent_message\" TEXT NULL REFERENCES chat_message (id), "
      "\"type\" INTEGER NOT NULL, \"pending\" INTEGER NOT NULL DEFAULT 0 CHECK (\"pending\" IN (0, 1)), PRIMARY KEY "
      "(\"id\"));";

// A file as a version 1 build left it: its tables, the chat's index, a user and three messages
// (a confirmed one, one still pending, one with an edit date and a parent).
void writeVersionOneFile(const QString &path)
{
    const SqliteConnection connection(path);
    // Only chat_message is spelled out in its old form; the other tables come from the current
    // schema. This holds as long as they are the same in both versions: once another table
    // changes, its old statement has to be written out here too, or the file stops being a version
    // 1 file.
    for (const SqlTable *table : schema::allTables()) {
        if (table->tableName() == QLatin1String("chat_message"))
            connection.execute(QString::fromLatin1(kVersionOneChatMessage));
        else
            connection.execute(table->createTableSql());
    }
    // Only this index is made here. The second one, chat_message_user_conversation_date, is left
    // for the opening to add, and the comparison with a fresh file fails if it doesn't.
    connection.execute(QStringLiteral("CREATE INDEX \"chat_message_conversation_date\" ON \"chat_message\" "
                                      "(\"conversation\", \"date\" DESC, \"id\" DESC)"));
    connection.execute(QStringLiteral("INSERT INTO \"user\" VALUES ('u1', 'Ana', 'ana', '', '', 100, 0)"));
    // Values go by column position, with the pending flag last: 0 for 'srv-1' and 'srv-3', 1 for
    // 'tmp-2'. 'srv-3' also fills updated_at (3100) and parent_message ('srv-1'), so a step that
    // swaps or drops columns is caught.
    connection.execute(
        QStringLiteral("INSERT INTO \"chat_message\" VALUES ('srv-1', 2, 'seen', 'c1', 'u1', 1000, NULL, "
                       "NULL, 0, 0), ('tmp-2', 0, 'typed offline', 'c1', 'u1', 2000, NULL, NULL, 0, 1), "
                       "('srv-3', 1, 'edited', 'c2', 'u1', 3000, 3100, 'srv-1', 2, 0)"));
    // A file made with plain SQL has user_version 0, which the opening treats as a file still to
    // be given its schema. Without this line the step from version 1 would not be tested.
    connection.setUserVersion(1);
}

// A file at the given version made with plain SQL, holding one table of its own.
void writeForeignFile(const QString &path, int version)
{
    // The single table is what the callers count on: one table means the opening added nothing,
    // ten mean it added the nine of the schema.
    const SqliteConnection connection(path);
    connection.execute(QStringLiteral("CREATE TABLE other (x INTEGER)"));
    connection.execute(QStringLiteral("INSERT INTO other VALUES (42)"));
    connection.setUserVersion(version);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first supplies the rows for
// the slot of the same name. The tests share no members: each one that needs a store makes its
// own, so they can run alone or in any order.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void createStatementsAreExact_data()
    {
        // The row carries an index, not a name, so that the test can check the position in
        // schema::allTables() as well as the text. Naming the rows after the tables makes a
        // failure point at its table.
        QTest::addColumn<int>("index");
        for (int i = 0; i < kTableOrder.size(); ++i)
            QTest::newRow(kTableOrder.at(i).toLatin1().constData()) << i;
    }

    void createStatementsAreExact()
    {
        QFETCH(int, index);
        const SqlTable *table = schema::allTables().at(index);
        // The name is compared first, so a table in the wrong place is reported as such and not as
        // a long mismatch between two statements.
        QCOMPARE(table->tableName(), kTableOrder.at(index));
        QCOMPARE(table->createTableSql(), expectedCreate(kTableOrder.at(index).toLatin1().constData()));
    }

    void freshFileGetsNineTablesInOrderAndTheCurrentVersion()
    {
        TempStore store;
        // Making a TempStore must not create the file. The test would otherwise not show that the
        // first read builds the whole schema.
        QVERIFY(!QFile::exists(store.path()));
        QCOMPARE(waitForOpen(store.db()), 2);
        store.close();

        // sqlite_master gets a row for each object as it is created, so sorting by rowid gives the
        // order of creation. Sorting by name would hide a wrong order.
        const QList<SqlRow> objects
            = rawQuery(store.path(), QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"));
        QStringList tables;
        QStringList indexes;
        for (const SqlRow &row : objects) {
            const QString type = row.value(QStringLiteral("type")).text();
            const QString name = row.value(QStringLiteral("name")).text();
            if (type == QLatin1String("table")) {
                tables << name;
                // SQLite keeps the statement without IF NOT EXISTS and the final semicolon.
                QString expected = expectedCreate(name.toLatin1().constData());
                expected.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
                expected.chop(1);
                QCOMPARE(row.value(QStringLiteral("sql")).text(), expected);
            } else {
                // SQLite's own indexes for the keys and the unique api_id, and the chat's indexes.
                QCOMPARE(type, QStringLiteral("index"));
                // These come with the PRIMARY KEY and UNIQUE clauses and have no statement of
                // their own to compare. Their presence follows from the table texts checked above.
                if (name.startsWith(QLatin1String("sqlite_autoindex_")))
                    continue;
                indexes << name;
            }
        }
        QCOMPARE(tables, kTableOrder);
        // The order is checked here as well: the conversation index is created before the one that
        // includes the user.
        QCOMPARE(indexes,
                 (QStringList{QStringLiteral("chat_message_conversation_date"),
                              QStringLiteral("chat_message_user_conversation_date")}));
        // The version was read through the open store above; this reads it again from the closed
        // file, which shows that it was really saved.
        QCOMPARE(rawQuery(store.path(), QStringLiteral("PRAGMA user_version")).first().values().first().integer(),
                 qint64(2));
    }

    // A version 1 file opens with every row it held: the pending flag becomes the send state
    // (pending stays pending, the rest confirmed), the other values are as they were, and the
    // file ends as a new one is, statement for statement, with the chat's index and version 2.
    void versionOneFileMovesToTheSendStateWithItsRows()
    {
        TempStore store;
        // Must come before the first use of store.db(), or the store would create a current file
        // at this path and there would be nothing to move.
        writeVersionOneFile(store.path());
        QCOMPARE(waitForOpen(store.db()), 2);
        const QList<ChatMessageData> rows = wait(store.db().read(
            [](StoreSession &s) { return s.selectRows(ChatMessageTable(), QStringLiteral("ORDER BY \"date\"")); }));
        // The rows were written with dates 1000, 2000 and 3000, so sorting by date puts 'srv-1',
        // 'tmp-2' and 'srv-3' at 0, 1 and 2.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).id, QStringLiteral("srv-1"));
        QCOMPARE(rows.at(0).status, ChatMessageStatus::read);
        QCOMPARE(rows.at(0).content, QStringLiteral("seen"));
        // Pending 0 has to become confirmed and, two lines down, pending 1 has to stay pending.
        // Copying the flag unchanged into send_state would not do, as the column's default for an
        // ordinary message is 2.
        QCOMPARE(rows.at(0).sendState, SendState::confirmed);
        QCOMPARE(rows.at(1).id, QStringLiteral("tmp-2"));
        QCOMPARE(rows.at(1).sendState, SendState::pending);
        QCOMPARE(rows.at(2).updatedAt, QDateTime::fromSecsSinceEpoch(3100));
        QCOMPARE(rows.at(2).parentMessage, QStringLiteral("srv-1"));
        QCOMPARE(rows.at(2).type, ChatMessageType::match);
        QCOMPARE(rows.at(2).sendState, SendState::confirmed);
        // Version 1 had no send_error or client_id columns, so the moved rows must hold NULL
        // there, not an empty text.
        for (const ChatMessageData &row : rows) {
            QCOMPARE(row.sendError, std::nullopt);
            QCOMPARE(row.clientId, std::nullopt);
        }
        // Moving chat_message must not cost rows in the table it references.
        QCOMPARE(wait(store.db().read([](StoreSession &s) { return s.selectRows(UserTable()); })).size(), 1);
        store.close();

        // The reference is a file made by the current code, not a stored list, so this comparison
        // keeps up with later schema changes.
        TempStore fresh;
        QCOMPARE(waitForOpen(fresh.db()), 2);
        fresh.close();
        // Sorted by name, not rowid: the moved file may have created its objects in another order
        // than a fresh one, and that difference doesn't matter. tbl_name shows that each index
        // belongs to the right table and not to one used during the step.
        const QString schemaSql = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        const auto schemaOf = [&](const QString &path) {
            QStringList items;
            for (const SqlRow &row : rawQuery(path, schemaSql)) {
                QStringList fields;
                // The indexes SQLite makes itself have NULL in the sql column. Writing a marker
                // for it keeps every item at four fields, so NULL and an empty text stay
                // different.
                for (const SqlValue &value : row.values())
                    fields << (value.isNull() ? QStringLiteral("NULL") : value.text());
                items << fields.join(u'|');
            }
            return items;
        };
        QCOMPARE(schemaOf(store.path()), schemaOf(fresh.path()));
        // integrity_check returns the single row 'ok' when it finds nothing wrong, and otherwise
        // rows describing the problems. It covers damage that equal schema texts would not show,
        // such as an index out of step with its table.
        QCOMPARE(rawQuery(store.path(), QStringLiteral("PRAGMA integrity_check")).first().values().first().text(),
                 QStringLiteral("ok"));
    }

    // A step that fails leaves the version 1 file as it was: here one that already holds a
    // table of the name the step passes through.
    void failedStepLeavesTheVersionOneFile()
    {
        TempStore store;
        writeVersionOneFile(store.path());
        {
            // The inner block closes this connection before the digest is taken and before the
            // store opens the file.
            const SqliteConnection connection(store.path());
            connection.execute(QStringLiteral("CREATE TABLE \"chat_message_next\" (x INTEGER)"));
        }
        // Taken after the extra table is added, so the comparison below measures only what the
        // failed opening did.
        const QByteArray before = fileDigest(store.path());
        // Accepts any standard exception: the point here is the state of the file, not the type of
        // the error.
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForOpen(store.db()));
        store.close();
        QCOMPARE(fileDigest(store.path()), before);
        // The equal digest already covers these two checks, but they say in plain terms what must
        // survive: the old version number and all three messages. A file marked version 2 without
        // its rows moved would never be put through the step again.
        QCOMPARE(rawQuery(store.path(), QStringLiteral("PRAGMA user_version")).first().values().first().integer(),
                 qint64(1));
        QCOMPARE(rawQuery(store.path(), QStringLiteral("SELECT id FROM chat_message")).size(), 3);
    }

    // Opening a file that is already current must be a pure read. The first write creates it,
    // close() ends that session, and the same TempStore then opens the path a second time.
    void currentVersionFileOpensWithoutSchemaStep()
    {
        TempStore store;
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("u1"))));
        store.close();
        // The digest needs the closed file, with everything from the first session written out.
        const QByteArray before = fileDigest(store.path());

        QCOMPARE(waitForOpen(store.db()), 2);
        const auto users = wait(store.db().read([](StoreSession &s) { return s.selectRows(UserTable()); }));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().id, QStringLiteral("u1"));
        store.close();
        // Not one byte may differ, so neither the schema check nor the read may write to a file
        // that needs nothing.
        QCOMPARE(fileDigest(store.path()), before);
    }

    // A current file of a build before the chat's index gains it at its next opening, with its
    // rows and its version as they were.
    void currentVersionFileWithoutTheIndexGainsIt()
    {
        TempStore store;
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("u1"))));
        store.close();
        {
            const SqliteConnection connection(store.path());
            // Brings the file to the state before the index existed while keeping version 2. The
            // opening therefore can't rely on the version number alone to decide whether the index
            // is needed.
            connection.execute(QStringLiteral("DROP INDEX \"chat_message_conversation_date\""));
        }
        QCOMPARE(waitForOpen(store.db()), 2);
        store.close();
        // One row means that the index is back. The version stayed at 2 above, so adding it
        // doesn't count as a new schema version.
        QCOMPARE(
            rawQuery(store.path(),
                     QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'chat_message_conversation_date'"))
                .size(),
            1);
        QCOMPARE(rawQuery(store.path(), QStringLiteral("SELECT id FROM user")).size(), 1);
    }

    // The chat reads a conversation's newest rows (its watch, with the sender's row) and the page
    // before a row through the index, never sorting the whole conversation.
    void chatQueriesReadTheIndexInOrder_data()
    {
        // Both queries filter on one conversation and sort by date and id, newest first, which is
        // exactly the column order of the index. Changing the sort or the index alone would bring
        // a sorting step back.
        QTest::addColumn<QString>("query");
        QTest::newRow("the watch") << QStringLiteral(
            "SELECT * FROM \"chat_message\" INNER JOIN \"user\" ON \"user\".\"id\" = "
            "\"chat_message\".\"creator\" WHERE \"chat_message\".\"conversation\" = 'c' "
            "ORDER BY \"chat_message\".\"date\" DESC, \"chat_message\".\"id\" DESC LIMIT 100");
        // The row comparison takes the dates before 5, and at date 5 only the ids before 'm': (5,
        // 'k') is on the page, (5, 'z') is not. Comparing dates alone would skip or repeat
        // messages that share a second.
        QTest::newRow("an older page") << QStringLiteral(
            "SELECT * FROM \"chat_message\" WHERE \"conversation\" = 'c' AND (\"date\", \"id\") < (5, 'm') "
            "ORDER BY \"date\" DESC, \"id\" DESC LIMIT 50");
    }

    void chatQueriesReadTheIndexInOrder()
    {
        QFETCH(QString, query);
        TempStore store;
        // Opening the store builds the schema and its indexes; the tables stay empty, since the
        // plan is all that is looked at.
        QCOMPARE(waitForOpen(store.db()), 2);
        store.close();
        QStringList plan;
        // EXPLAIN QUERY PLAN describes how SQLite would run the query without running it. The text
        // to check is in the detail column, one row per step of the plan.
        for (const SqlRow &row : rawQuery(store.path(), QStringLiteral("EXPLAIN QUERY PLAN ") + query))
            plan << row.value(QStringLiteral("detail")).text();
        const QString joined = plan.join(u'\n');
        // The other chat index can't satisfy this check by accident: its name goes on with "user"
        // right after "chat_message_". On failure the whole plan is printed.
        QVERIFY2(joined.contains(QLatin1String("USING INDEX chat_message_conversation_date")), qPrintable(joined));
        // SQLite reports a separate sort as USE TEMP B-TREE, so its absence shows that the rows
        // already come out of the index in order.
        QVERIFY2(!joined.contains(QLatin1String("TEMP B-TREE")), qPrintable(joined));
    }

    void otherVersionsFailAndLeaveTheFileUntouched_data()
    {
        // 3 is the first version above the current one and 7 one further off. -1 catches a check
        // that only asks whether the version is greater than 2. Versions 0, 1 and 2 can be opened
        // and have tests of their own.
        QTest::addColumn<int>("version");
        QTest::newRow("3") << 3;
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
    }

    void otherVersionsFailAndLeaveTheFileUntouched()
    {
        QFETCH(int, version);
        TempStore store;
        writeForeignFile(store.path(), version);
        const QByteArray before = fileDigest(store.path());
        // If the digest came back empty for a file that couldn't be read, the comparison at the
        // end would hold for two empty values and prove nothing.
        QVERIFY(!before.isEmpty());

        // Expects StoreOpenError in particular, so callers can tell a file they can't open from a
        // failed statement.
        QVERIFY_THROWS_EXCEPTION(StoreOpenError, waitForOpen(store.db()));
        // Every later statement reports the same failure, writes included.
        QVERIFY_THROWS_EXCEPTION(StoreOpenError, wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("u1")))));
        store.close();
        QCOMPARE(fileDigest(store.path()), before);
        // Only the table "other" may be there. A refused file must not be given any part of the
        // schema.
        const QList<SqlRow> tables
            = rawQuery(store.path(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        QCOMPARE(tables.size(), 1);
    }

    // 0 is what SQLite reports for a file whose version was never set, so it is treated like a new
    // file even when it holds other tables. Those stay: 1 table of its own plus the 9 of the
    // schema makes 10.
    void versionZeroFileWithOtherTablesGetsTheSchema()
    {
        TempStore store;
        writeForeignFile(store.path(), 0);
        QCOMPARE(waitForOpen(store.db()), 2);
        store.close();
        QCOMPARE(rawQuery(store.path(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).size(),
                 10);
    }

    void defaultsFillLeftOutColumns()
    {
        TempStore store;
        auto &db = store.db();
        // The database takes last_updated from its own clock, so the exact value isn't known
        // beforehand. Reading the time before and after the writes gives the range it must fall
        // in, with both ends included because whole seconds may be equal.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("u1"))));
        wait(db.insertOrUpdate(matchCompanion(QStringLiteral("m1"))));
        // Only the id is set. unread_count and has_reached_end are left out of the companion, so
        // the values read below have to come from the column defaults.
        ConversationCompanion conversation;
        conversation.id = QStringLiteral("c1");
        wait(db.insertOrUpdate(conversation));
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        // Each subquery gives a single value because its table holds just one row. "match" needs
        // its quotes because MATCH is a keyword in SQLite.
        const auto raw = wait(db.read([](StoreSession &s) {
            return s.select(QStringLiteral("SELECT (SELECT last_updated FROM user) AS user_updated, "
                                           "(SELECT lan_enabled FROM \"match\") AS lan, "
                                           "(SELECT unread_count FROM conversation) AS unread, "
                                           "(SELECT has_reached_end FROM conversation) AS reached"));
        }));
        const SqlRow row = raw.first();
        // The raw value is checked for its type first: text with the right digits would mean that
        // the default no longer yields an integer.
        QCOMPARE(row.value(QStringLiteral("user_updated")).type(), SqlValue::Type::integer);
        QVERIFY(row.value(QStringLiteral("user_updated")).integer() >= before);
        QVERIFY(row.value(QStringLiteral("user_updated")).integer() <= after);
        QCOMPARE(row.value(QStringLiteral("lan")), SqlValue(0));
        QCOMPARE(row.value(QStringLiteral("unread")), SqlValue(0));
        QCOMPARE(row.value(QStringLiteral("reached")), SqlValue(0));

        // The same row again, now through the table object: the stored 0 must read as false, and
        // the NULL columns as no value.
        const auto match = wait(db.read([](StoreSession &s) { return s.selectRow(MatchTable()); }));
        QVERIFY(match);
        QCOMPARE(match->lanEnabled, false);
        QCOMPARE(match->tournament, std::nullopt);
        QCOMPARE(match->updatedAt, std::nullopt);
    }

    void constraintsRejectBadRows_data()
    {
        // Each statement breaks one rule only. The first has 2 as its ninth value, private, and
        // the second 5 as its last, lan_enabled, where both allow just 0 and 1. The third repeats
        // api_id 77 from the row the test stores first, and the fourth puts NULL in a NOT NULL
        // column.
        QTest::addColumn<QString>("sql");
        QTest::newRow("private 2") << QStringLiteral(
            "INSERT INTO \"match\" VALUES ('m2', 'g1', 't', 0, 0, 'u1', 'd', 1, 2, NULL, 0, '[]', '[]', '[]', 0, 0, "
            "NULL, 0)");
        QTest::newRow("lan_enabled 5") << QStringLiteral(
            "INSERT INTO \"match\" VALUES ('m2', 'g1', 't', 0, 0, 'u1', 'd', 1, 0, NULL, 0, '[]', '[]', '[]', 0, 0, "
            "NULL, 5)");
        QTest::newRow("second api_id") << QStringLiteral(
            "INSERT INTO game (id, name, slug, api_id, platforms, screenshots, description) "
            "VALUES ('g2', 'n', 's', 77, '[]', '[]', 'd')");
        QTest::newRow("null status") << QStringLiteral(
            "INSERT INTO chat_message (id, status, content, conversation, creator, date, type) "
            "VALUES ('x', NULL, 'c', 'c1', 'u1', 0, 0)");
    }

    void constraintsRejectBadRows()
    {
        QFETCH(QString, sql);
        TempStore store;
        auto &db = store.db();
        // Gives the duplicate api_id something to collide with. The user 'u1' named by the other
        // rows is not stored, but references aren't enforced, so a missing user can't be what
        // makes a statement fail.
        wait(db.write({}, [](StoreSession &s) {
            s.execute(QStringLiteral("INSERT INTO game (id, name, slug, api_id, platforms, screenshots, "
                                     "description) VALUES ('g1', 'n', 's', 77, '[]', '[]', 'd')"));
        }));
        // Caught by hand instead of with the macro, because the error code matters too: a syntax
        // error or a missing table would also throw SqliteError, but with another code.
        try {
            wait(db.write({}, [sql](StoreSession &s) { s.execute(sql); }));
            QFAIL("the statement was accepted");
        } catch (const SqliteError &error) {
            QCOMPARE(error.code(), 19); // SQLITE_CONSTRAINT
        }
    }

    // SQLite parses REFERENCES clauses but enforces them only when foreign keys are switched on
    // for the connection. The store accepts rows whose targets are missing, so code that reads
    // them must expect a creator or parent message that can't be found.
    void referencesAreDeclarationsOnly()
    {
        TempStore store;
        auto &db = store.db();
        NotificationCompanion notification;
        notification.id = QStringLiteral("n1");
        notification.type = NotificationType::system;
        notification.title = QStringLiteral("t");
        notification.thumb = std::optional<QString>();
        // An empty optional is a set value here, and it reads back as none.
        notification.sender = std::optional<QString>();
        notification.path = QStringLiteral("/x");
        notification.read = false;
        notification.date = at("2024-01-01T00:00:00");
        wait(db.insertOrUpdate(notification));
        auto reply = messageCompanion(QStringLiteral("c2"), QStringLiteral("conv"));
        // Neither the parent message nor the creator set below exists in this store. With
        // references enforced, this insert would fail.
        reply.parentMessage = std::optional<QString>(QStringLiteral("not-stored"));
        reply.creator = QStringLiteral("nobody");
        wait(db.insertOrUpdate(reply));

        const auto stored = wait(db.read([](StoreSession &s) {
            // Each table holds a single row, so selectRow needs no condition. Reading both in one
            // call returns them as a pair.
            return std::make_pair(s.selectRow(NotificationTable()), s.selectRow(ChatMessageTable()));
        }));
        QVERIFY(stored.first);
        QCOMPARE(stored.first->sender, std::nullopt);
        QVERIFY(stored.second);
        QCOMPARE(stored.second->parentMessage, std::optional<QString>(QStringLiteral("not-stored")));
        QCOMPARE(stored.second->sendState, SendState::confirmed);
    }

    void mapReadsEnumIndexes_data()
    {
        // 64 bits wide, like the integers SQLite stores, so that the values above the 32-bit range
        // reach the mapping uncut.
        QTest::addColumn<qint64>("platformIndex");
        QTest::addColumn<bool>("readable");
        QTest::newRow("0 pc") << qint64(0) << true;
        // 16 is the highest index that may be read and 17 the first that may not. Adding a
        // platform moves this edge, and both rows have to move with it.
        QTest::newRow("16 xboxSeries") << qint64(16) << true;
        QTest::newRow("17 out of range") << qint64(17) << false;
        QTest::newRow("-1 out of range") << qint64(-1) << false;
        // Beyond 32 bits: must not wrap to a valid index.
        QTest::newRow("2^32 out of range") << (qint64(1) << 32) << false;
        // Cut to 32 bits, this value is 16 and the one above is 0. Both are valid indexes, so a
        // mapping that narrows before it checks the range would return a wrong platform without
        // failing.
        QTest::newRow("2^32 + 16 out of range") << (qint64(1) << 32) + 16 << false;
    }

    void mapReadsEnumIndexes()
    {
        QFETCH(qint64, platformIndex);
        QFETCH(bool, readable);
        SqlRow row = matchRow(platformIndex);
        if (!readable) {
            // A bad index has to fail the whole row; falling back to some platform would show a
            // match that isn't the one stored.
            QVERIFY_THROWS_EXCEPTION(StoreReadError, MatchTable().map(row));
            return;
        }
        // Turning the enum back into its index shows that the right platform was chosen, not
        // merely a valid one.
        QCOMPARE(qint64(enumIndex(MatchTable().map(row).platform)), platformIndex);
    }

    void mapFailsOnNullInNotNullColumn()
    {
        const auto names = std::make_shared<const QStringList>(ConversationTable().columnNames());
        // The second value, unread_count, is NULL. A file with the proper constraint can't hold
        // that, so the row is built by hand to show that the mapping checks for itself and doesn't
        // read NULL as 0.
        const SqlRow row(names, {SqlValue(QStringLiteral("c1")), SqlValue(), SqlValue(0)});
        QVERIFY_THROWS_EXCEPTION(StoreReadError, ConversationTable().map(row));
    }

    void mapReadsTimesAsLocalSeconds()
    {
        SqlRow row = matchRow(0);
        const MatchData match = MatchTable().map(row);
        QCOMPARE(match.createdAt, QDateTime::fromSecsSinceEpoch(0));
        // Two QDateTime values are equal when they mean the same moment, whatever their time zone.
        // The equality above would hold for UTC as well, so the local time spec needs its own
        // check.
        QCOMPARE(match.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(match.date.toSecsSinceEpoch(), qint64(1714588200));
        QCOMPARE(match.date.timeSpec(), Qt::LocalTime);
    }

    void gamePlatformsReadStrictly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("count");
        QTest::newRow("empty text") << QString() << true << 0;
        // clang-format off
        QTest::newRow("empty array") << QStringLiteral("[]") << true << 0;
        // These are the ids of PlatformId, not the enum indexes used in mapReadsEnumIndexes:
        // xboxSeries is 186 here and 16 there, pc is 4 here and 0 there.
        QTest::newRow("two ids") << QStringLiteral("[186,4]") << true << 2;
        // An id without a matching PlatformId fails the read. Leaving it out of the list instead
        // would lose it at the next write of the game.
        QTest::newRow("unknown id") << QStringLiteral("[3]") << false << 0;
        QTest::newRow("object") << QStringLiteral("{}") << false << 0;
        QTest::newRow("not JSON") << QStringLiteral("pc") << false << 0;
        // clang-format on
    }

    void gamePlatformsReadStrictly()
    {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        QFETCH(int, count);
        TempStore store;
        auto &db = store.db();
        // Written with raw SQL because the column accepts any text; the strictness is in the
        // reading, not in the table. The unreadable values must therefore get in without an error
        // here.
        wait(db.write({}, [stored](StoreSession &s) {
            s.execute(QStringLiteral("INSERT INTO game (id, name, slug, api_id, platforms, screenshots, "
                                     "description) VALUES ('g1', 'n', 's', 77, ?, '[]', 'd')"),
                      {stored});
        }));
        // Both branches share this read, so the failing and the working cases go through the same
        // path from statement to GameData.
        auto read = [&db] { return wait(db.read([](StoreSession &s) { return s.selectRows(GameTable()); })); };
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(StoreReadError, read());
            return;
        }
        const QList<GameData> games = read();
        QCOMPARE(games.size(), 1);
        QCOMPARE(games.first().platforms.size(), count);
        // Compares the order too: the list must keep the order of the stored array and not be
        // sorted.
        if (count == 2)
            QCOMPARE(games.first().platforms, (QList<PlatformId>{PlatformId::xboxSeries, PlatformId::pc}));
    }

    void joinedReadsTakeTheAliasKeys()
    {
        TempStore store;
        auto &db = store.db();
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("owner"))));
        wait(db.insertOrUpdate(userCompanion(QStringLiteral("sender"))));
        const MatchTable match;
        // The same table appears twice in the query below, so one side needs a name of its own.
        // Without it both would deliver columns called id, name and so on, and one would hide the
        // other.
        const UserTable owner = UserTable().createAlias(QStringLiteral("match__user__user__id"));
        const auto rows = wait(db.read([match, owner](StoreSession &s) {
            // Two users joined with themselves give four pairs, and the conditions leave the one
            // with 'sender' as u and 'owner' under the alias. u.* gives plain column names, while
            // selectList() gives names that belong to the alias.
            return s.select(QStringLiteral("SELECT u.*, ") + owner.selectList() + QStringLiteral(" FROM user AS u, ")
                            + owner.fromClause() + QStringLiteral(" WHERE u.id = 'sender' AND ")
                            + owner.column(QStringLiteral("id")).qualifiedName() + QStringLiteral(" = 'owner'"));
        }));
        QCOMPARE(rows.size(), 1);
        // With the alias, map() reads the owner's columns; without it, on the next line, it reads
        // the plain ones. Swapped ids would mean that the two sides get mixed up.
        QCOMPARE(owner.map(rows.first(), owner.aliasedName()).id, QStringLiteral("owner"));
        QCOMPARE(UserTable().map(rows.first()).id, QStringLiteral("sender"));
        // An unmatched outer-join side reads as none.
        QVERIFY(!UserTable().mapOrNone(rows.first(), QStringLiteral("nowhere")));
    }

    void tableObjectsDescribeTheSchema()
    {
        const MatchTable match;
        // Has to agree with the statement for "match" in expectedCreate, which declares 18
        // columns.
        QCOMPARE(match.columnsByName().size(), 18);
        QCOMPARE(match.columnsByName().value(QStringLiteral("blocked_users")).field, QStringLiteral("blockedUsers"));
        QCOMPARE(match.primaryKey().size(), 1);
        QCOMPARE(match.primaryKey().first().name, QStringLiteral("id"));
        // notifications_config is the one table declared without a primary key, so code that works
        // by key must cope with an empty list.
        QVERIFY(NotificationsConfigTable().primaryKey().isEmpty());
        QCOMPARE(match.lanEnabled().name, QStringLiteral("lan_enabled"));
        // The accessor can't be called private, a reserved word in C++, but the column name stays
        // as it is in the file.
        QCOMPARE(match.isPrivate().name, QStringLiteral("private"));
        // A column is required when it is NOT NULL and has no default: title is, last_updated has
        // a default, and tournament may be NULL.
        QVERIFY(match.title().requiredOnInsert);
        QVERIFY(!match.lastUpdated().requiredOnInsert);
        QVERIFY(!match.tournament().requiredOnInsert);
        QVERIFY(match.status().requiredOnInsert); // converted columns count as required
        QCOMPARE(match.aliasedName(), QStringLiteral("match"));

        // In an upsert, SQLite uses the name excluded for the row that could not be inserted. The
        // alias must reach the columns as well, since their tableName is what qualifies them in a
        // statement.
        const MatchTable excluded = match.createAlias(QStringLiteral("excluded"));
        QCOMPARE(excluded.aliasedName(), QStringLiteral("excluded"));
        QCOMPARE(excluded.title().tableName, QStringLiteral("excluded"));
        // The alias is part of a table's identity, while two separate objects for the same table
        // are equal. Equal objects must also have equal hashes, or lookups in a QHash or QSet
        // would miss them.
        QVERIFY(!(excluded == match));
        QVERIFY(MatchTable() == match);
        QCOMPARE(qHash(MatchTable()), qHash(match));
        // The casts choose the comparison of the base class, which has to tell tables of different
        // types apart.
        QVERIFY(!(static_cast<const SqlTable &>(UserTable()) == static_cast<const SqlTable &>(GameTable())));
    }

private:
    // Builds a complete row for "match" without a database, with the platform index as the one
    // open value. The 18 values follow columnNames() by position, so a column added in the middle
    // of the table needs its value at the same place here. The two NULLs fall on tournament and
    // updated_at, which may be NULL.
    static SqlRow matchRow(qint64 platformIndex)
    {
        const auto names = std::make_shared<const QStringList>(MatchTable().columnNames());
        return SqlRow(names,
                      {SqlValue(QStringLiteral("m1")), SqlValue(QStringLiteral("g1")), SqlValue(QStringLiteral("t")),
                       SqlValue(platformIndex), SqlValue(qint64(1714588200)), SqlValue(QStringLiteral("u1")),
                       SqlValue(QStringLiteral("d")), SqlValue(60), SqlValue(1), SqlValue(), SqlValue(3),
                       SqlValue(QStringLiteral("[\"a\"]")), SqlValue(QStringLiteral("[]")), SqlValue(QString()),
                       SqlValue(0), SqlValue(0), SqlValue(), SqlValue(0)});
    }
};

// Provides a main() without a GUI application, so the tests need no display. The moc include after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
