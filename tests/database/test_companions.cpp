/*
 * Checks how partly filled records become column lists, text and SQL, and how the store turns down
 * records that break its rules. The plain value tests call toColumns, toString, equality and
 * validateIntegrity directly. The others send jobs through a new TempStore, block on them with
 * wait(), and read back typed rows with readMatch or bare column values with rawValue. Tests of
 * refused writes compare a digest of the database file before and after. Since settledDigest
 * closes the store, those tests call store.db() anew for each step instead of keeping the
 * reference.
 */
#include "store_test_util.h"

#include "database/store_error.h"

#include <QTest>

using namespace storetest;

// QTest carries data columns in QVariant, so integrityReports_data needs this type registered. The
// macro has to stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ColumnValues)

namespace {

// The job copies the id instead of pointing at the caller's string, and the id is bound to the
// placeholder. Callers that use the result without a check rely on having stored that id earlier
// in the same test.
std::optional<MatchData> readMatch(AppDatabase &db, const QString &id)
{
    auto job = [id](StoreSession &s) { return s.selectRow(MatchTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    return wait(db.read(job));
}

// Takes the first column of the first row, past all typed conversion, so a test sees exactly what
// SQLite holds. QList::value() yields a default value when the index is out of range, so an empty
// result looks the same as a stored NULL. A test that expects SqlValue() therefore has to store
// its row first.
SqlValue rawValue(AppDatabase &db, const QString &sql)
{
    auto job = [sql](StoreSession &s) { return s.select(sql).value(0).values().value(0); };
    return wait(db.read(job));
}

// Settles the server's queue, then closes the file so that its bytes can be compared.
QByteArray settledDigest(TempStore &store)
{
    store.close();
    return fileDigest(store.path());
}

} // namespace

// Qt Test runs each private slot as a test, except integrityReports_data, which supplies the rows
// for integrityReports. Tests that need a database create their own TempStore, so no slot depends
// on another having run. The record helper sits under plain private to keep it from being run as a
// test.
class TestCompanions : public QObject
{
    Q_OBJECT

private slots:
    void columnsHoldOnlyPresentValues()
    {
        MatchCompanion onlyStatus;
        onlyStatus.status = MatchStatus::cancelled;
        // Enums are written as integers, here cancelled as 3, and none of the untouched fields
        // leaves a trace in the list.
        QCOMPARE(onlyStatus.toColumns(), (ColumnValues{{QStringLiteral("status"), SqlValue(3)}}));

        ChatMessageCompanion message = messageCompanion(QStringLiteral("x"), QStringLiteral("c"));
        // An empty optional assigned to the field makes it present with a null inside, which is
        // not the same as leaving it absent.
        message.updatedAt = std::optional<QDateTime>();
        message.rowid = qint64(7);
        const ColumnValues columns = message.toColumns();
        // The null updated_at counts as a column like the others, at index 6 with an empty
        // SqlValue, and rowid closes the list.
        QCOMPARE(columns.size(), 9);
        QCOMPARE(columns.at(6), (std::pair<QString, SqlValue>(QStringLiteral("updated_at"), SqlValue())));
        QCOMPARE(columns.last(), (std::pair<QString, SqlValue>(QStringLiteral("rowid"), SqlValue(7))));

        GameCompanion game;
        // Platform lists are stored as JSON text of numeric ids, so pc and xboxSeries give
        // [4,186]. The empty screenshots list is still a present value and is written as []
        // instead of being dropped or turned into NULL.
        game.platforms = QList<PlatformId>{PlatformId::pc, PlatformId::xboxSeries};
        game.screenshots = QStringList();
        QCOMPARE(game.toColumns(),
                 (ColumnValues{{QStringLiteral("platforms"), SqlValue(QStringLiteral("[4,186]"))},
                               {QStringLiteral("screenshots"), SqlValue(QStringLiteral("[]"))}}));
    }

    // Unlike toColumns, the text form names all fields in declaration order and marks the missing
    // ones. The text matters beyond logging, because the message of InvalidDataException embeds
    // it.
    void textFormShowsAbsentValues()
    {
        MatchCompanion onlyStatus;
        onlyStatus.status = MatchStatus::cancelled;
        QCOMPARE(onlyStatus.toString(),
                 QStringLiteral("MatchCompanion(id: Value.absent(), game: Value.absent(), title: Value.absent(), "
                                "platform: Value.absent(), date: Value.absent(), user: Value.absent(), description: "
                                "Value.absent(), duration: Value.absent(), private: Value.absent(), tournament: "
                                "Value.absent(), status: Value(MatchStatus.cancelled), joined: Value.absent(), "
                                "inviteds: Value.absent(), blockedUsers: Value.absent(), createdAt: Value.absent(), "
                                "lastUpdated: Value.absent(), updatedAt: Value.absent(), lanEnabled: "
                                "Value.absent(), rowid: Value.absent())"));
        ConversationCompanion conversation;
        conversation.id = QStringLiteral("c1");
        conversation.hasReachedEnd = true;
        QCOMPARE(conversation.toString(),
                 QStringLiteral("ConversationCompanion(id: Value(c1), unreadCount: "
                                "Value.absent(), hasReachedEnd: Value(true), rowid: "
                                "Value.absent())"));
        // A present null prints as Value(null), which keeps it apart from Value.absent() in error
        // messages.
        NotificationCompanion notification;
        notification.sender = std::optional<QString>();
        QVERIFY(notification.toString().contains(QLatin1String("sender: Value(null)")));
    }

    void equalityComparesPresentValues()
    {
        QCOMPARE(matchCompanion(QStringLiteral("m1")), matchCompanion(QStringLiteral("m1")));
        MatchCompanion extra = matchCompanion(QStringLiteral("m1"));
        // False is still a present value, so it makes the record differ from one that leaves
        // lanEnabled out.
        extra.lanEnabled = false;
        QVERIFY(!(extra == matchCompanion(QStringLiteral("m1"))));
        QVERIFY(!(matchCompanion(QStringLiteral("m2")) == matchCompanion(QStringLiteral("m1"))));
    }

    void upsertKeepsColumnsLeftOut()
    {
        TempStore store;
        auto &db = store.db();
        MatchCompanion first = matchCompanion(QStringLiteral("m1"));
        // Both stamps lie far in the past, so if the second write put in a fresh time or a
        // default, the comparison at the end would show it.
        first.lastUpdated = QDateTime::fromSecsSinceEpoch(1000);
        first.updatedAt = std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(2000));
        first.lanEnabled = true;
        wait(db.insertOrUpdate(first));

        // This record sets none of the three extra fields. The upsert has to take its list of
        // updated columns from the present values alone, or it would reset them on the existing
        // row.
        MatchCompanion again = matchCompanion(QStringLiteral("m1"));
        again.title = QStringLiteral("new title");
        wait(db.insertOrUpdate(again));

        const auto row = readMatch(db, QStringLiteral("m1"));
        QVERIFY(row);
        QCOMPARE(row->title, QStringLiteral("new title"));
        QCOMPARE(row->lastUpdated.toSecsSinceEpoch(), qint64(1000));
        QCOMPARE(row->updatedAt->toSecsSinceEpoch(), qint64(2000));
        QCOMPARE(row->lanEnabled, true);
    }

    void updateWritesOnlyPresentValues()
    {
        TempStore store;
        auto &db = store.db();
        wait(db.insertOrUpdate(matchCompanion(QStringLiteral("m1"))));
        wait(db.insertOrUpdate(matchCompanion(QStringLiteral("m2"))));
        const auto before = readMatch(db, QStringLiteral("m1"));

        // The condition is separate from the record: the companion holds only what to write, and
        // the id is bound to the placeholder. The job's result is the number of rows changed,
        // which is 1 although two matches are stored.
        auto job = [](StoreSession &s) {
            MatchCompanion status;
            status.status = MatchStatus::running;
            return s.update(status, QStringLiteral("\"id\" = ?"), {QStringLiteral("m1")});
        };
        QCOMPARE(wait(db.write({QStringLiteral("match")}, job)), qint64(1));

        const auto after = readMatch(db, QStringLiteral("m1"));
        QCOMPARE(after->status, MatchStatus::running);
        // Putting the old status back into the new row must give the old row exactly, so a change
        // to some other column fails here without each one being listed.
        QVERIFY(after->copyWith(before->status) == *before);
        QCOMPARE(readMatch(db, QStringLiteral("m2"))->status, MatchStatus::waiting);
    }

    // Walks one nullable column through its three states: a text is stored, an absent value leaves
    // it alone, and a present null erases it. Each later record is a copy of the first, so
    // background is the only difference between the writes.
    void presentNullOverwritesAndAbsentKeeps()
    {
        TempStore store;
        auto &db = store.db();
        GameCompanion game;
        game.id = QStringLiteral("g1");
        game.name = QStringLiteral("Doom");
        game.slug = QStringLiteral("doom");
        game.apiId = qint64(42);
        game.platforms = QList<PlatformId>{PlatformId::pc};
        game.background = std::optional<QString>(QStringLiteral("https://img/bg"));
        game.screenshots = QStringList();
        game.description = QStringLiteral("d");
        wait(db.insertOrUpdate(game));

        GameCompanion withoutBackground = game;
        withoutBackground.background = Value<std::optional<QString>>::absent();
        wait(db.insertOrUpdate(withoutBackground));
        QCOMPARE(rawValue(db, QStringLiteral("SELECT background FROM game")),
                 SqlValue(QStringLiteral("https://img/bg")));

        GameCompanion nullBackground = game;
        nullBackground.background = std::optional<QString>();
        wait(db.insertOrUpdate(nullBackground));
        QCOMPARE(rawValue(db, QStringLiteral("SELECT background FROM game")), SqlValue());
    }

    // The server's version of a message says nothing about the local send state, so writing it
    // over a pending row must change status and keep send_state. The query joins both into one
    // text: pending is 0 and read is 2, giving 0/2. In SQLite a NULL on either side would make the
    // whole result NULL and fail the comparison.
    void upsertOverPendingMessageKeepsItsSendState()
    {
        TempStore store;
        auto &db = store.db();
        ChatMessageCompanion pending = messageCompanion(QStringLiteral("x1"), QStringLiteral("c1"));
        pending.sendState = SendState::pending;
        wait(db.insertOrUpdate(pending));
        ChatMessageCompanion fromServer = messageCompanion(QStringLiteral("x1"), QStringLiteral("c1"));
        fromServer.status = ChatMessageStatus::read;
        wait(db.insertOrUpdate(fromServer));
        QCOMPARE(rawValue(db, QStringLiteral("SELECT send_state || '/' || status FROM chat_message")),
                 SqlValue(QStringLiteral("0/2")));
    }

    // Each row gives the write mode, the columns, and the expected fields and messages as two
    // parallel lists in report order.
    void integrityReports_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<ColumnValues>("values");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("messages");

        const QString required = QString::fromLatin1(kRequiredMessage);
        const QString notNullable = QString::fromLatin1(kNotNullableMessage);
        MatchCompanion withoutTitle = matchCompanion(QStringLiteral("m1"));
        withoutTitle.title = Value<QString>::absent();
        const ColumnValues full = matchCompanion(QStringLiteral("m1")).toColumns();
        ColumnValues titleNull = full;
        // Index 2 is title, since id and game come before it and are both present in the full
        // record. A change to the column order has to be followed here.
        titleNull[2].second = SqlValue();
        MatchCompanion withoutStatus = matchCompanion(QStringLiteral("m1"));
        withoutStatus.status = Value<MatchStatus>::absent();
        MatchCompanion invalidStamp;
        // The stamp is present but invalid, so the check treats it as a null instead of skipping
        // it as absent.
        invalidStamp.lastUpdated = QDateTime();
        MatchCompanion nullTournament;
        nullTournament.tournament = std::optional<QString>();

        // clang-format off
        QTest::newRow("insert without title") << true << withoutTitle.toColumns() << QStringList{"title"}
                                              << QStringList{required};
        // An update may leave out a required column, because the row already holds a value for it.
        // Only an insert has to bring them all.
        QTest::newRow("update without title") << false << withoutTitle.toColumns() << QStringList() << QStringList();
        QTest::newRow("insert title null") << true << titleNull << QStringList{"title"} << QStringList{notNullable};
        QTest::newRow("update title null") << false << (ColumnValues{{QStringLiteral("title"), SqlValue()}})
                                           << QStringList{"title"} << QStringList{notNullable};
        QTest::newRow("update tournament null") << false << nullTournament.toColumns() << QStringList()
                                                << QStringList();
        // The check does not report a missing status. The insert gets as far as SQLite, whose NOT
        // NULL constraint then rejects it, as missingConvertedColumnFailsInSqlite shows.
        QTest::newRow("insert without status") << true << withoutStatus.toColumns() << QStringList() << QStringList();
        QTest::newRow("status null is left to SQLite")
            << false << (ColumnValues{{QStringLiteral("status"), SqlValue()}}) << QStringList() << QStringList();
        // Having a default helps only when the column is left out; an explicit null is still
        // refused. The report uses the field name lastUpdated, not the column name last_updated.
        QTest::newRow("defaulted column set to an invalid time")
            << false << invalidStamp.toColumns() << QStringList{"lastUpdated"} << QStringList{notNullable};
        // Nine fields are reported in column order, all with the same message, so the count passed
        // to QStringList has to match the list of names. As above, status is not among them.
        QTest::newRow("insert empty") << true << ColumnValues()
                                      << QStringList{"id", "game", "title", "date", "user", "description",
                                                     // clang-format on
                                                     "duration", "private", "createdAt"}
                                      << QStringList(9, required);
        QTest::newRow("insert full") << true << full << QStringList() << QStringList();
    }

    void integrityReports()
    {
        QFETCH(bool, inserting);
        QFETCH(ColumnValues, values);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, messages);
        // The check needs no database: it works from the table description and the column list
        // alone.
        const IntegrityReport report = MatchTable().validateIntegrity(values, inserting);
        QStringList gotFields;
        QStringList gotMessages;
        // Entries are split into two lists in the order found, so the comparisons below also pin
        // the order of the report.
        for (const auto &[field, message] : report.entries) {
            gotFields << field;
            gotMessages << message;
        }
        QCOMPARE(gotFields, fields);
        QCOMPARE(gotMessages, messages);
    }

    void refusedInsertRunsNoSqlAndLeavesTheFile()
    {
        TempStore store;
        // An accepted write first gives the file real content, so the digests compare a database
        // in use.
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("u1"))));
        const QByteArray before = settledDigest(store);

        const MatchCompanion record = variantRecord(0);
        try {
            // The exception raised for the job comes out of wait() in this thread. If none is
            // thrown, QFAIL records the failure.
            wait(store.db().insertOrUpdate(record));
            QFAIL("the insert was accepted");
        } catch (const InvalidDataException &error) {
            const QString expected = QStringLiteral("Sorry, ") + record.toString()
                + QStringLiteral(" cannot be used for that because: \n"
                                 "• title: This value was required, but isn't present\n");
            QCOMPARE(error.message(), expected);
            QCOMPARE(error.toString(), QStringLiteral("InvalidDataException: ") + expected);
        }
        // Comparing the whole file is stricter than counting rows, as it also notices changes that
        // no query would show.
        QCOMPARE(settledDigest(store), before);
    }

    void refusedUpdateRunsNoSqlAndLeavesTheFile()
    {
        TempStore store;
        wait(store.db().insertOrUpdate(matchCompanion(QStringLiteral("m1"))));
        const QByteArray before = settledDigest(store);

        MatchCompanion record;
        // An invalid QDateTime counts as a null for a column without a default, so the update is
        // refused before the condition matters.
        record.date = QDateTime();
        auto job = [record](StoreSession &s) { return s.update(record, QStringLiteral("\"id\" = 'm1'")); };
        try {
            wait(store.db().write({QStringLiteral("match")}, job));
            QFAIL("the update was accepted");
        } catch (const InvalidDataException &error) {
            // The message begins with the text of the whole record, so only the fixed ending is
            // compared.
            QVERIFY(error.message().endsWith(QStringLiteral(
                " cannot be used for that because: \n• date: This column is not nullable and doesn't have a "
                "default value. Null fields thus can't be inserted.\n")));
        }
        QCOMPARE(settledDigest(store), before);
    }

    void refusedRecordRollsBackItsBatch()
    {
        TempStore store;
        wait(store.db().insertOrUpdate(userCompanion(QStringLiteral("u0"))));
        const QByteArray before = settledDigest(store);

        // The first two users are accepted inside the transaction, and the third lacks its name
        // and throws out of the job. That must undo the whole batch: afterwards only u0 is left,
        // so the count is 1, and the file has its former bytes.
        auto batch = [](StoreSession &s) {
            s.insertOrUpdate(userCompanion(QStringLiteral("u1")));
            s.insertOrUpdate(userCompanion(QStringLiteral("u2")));
            UserCompanion broken = userCompanion(QStringLiteral("u3"));
            broken.name = Value<QString>::absent();
            s.insertOrUpdate(broken);
        };
        QVERIFY_THROWS_EXCEPTION(InvalidDataException, wait(store.db().transaction({QStringLiteral("user")}, batch)));
        auto count = [](StoreSession &s) { return s.select(QStringLiteral("SELECT COUNT(*) FROM user")); };
        QCOMPARE(wait(store.db().read(count)).first().values().first(), SqlValue(1));
        QCOMPARE(settledDigest(store), before);
    }

    void missingConvertedColumnFailsInSqlite()
    {
        TempStore store;
        try {
            // Any variant other than 0 drops status, which the integrity check lets pass. The
            // error is therefore a SqliteError from the constraint and not an
            // InvalidDataException.
            wait(store.db().insertOrUpdate(variantRecord(3)));
            QFAIL("the insert was accepted");
        } catch (const SqliteError &error) {
            QCOMPARE(error.code(), 19); // SQLITE_CONSTRAINT, NOT NULL on status
            QVERIFY(error.message().contains(QLatin1String("match.status")));
        }
    }

    // Both raw SQL and the typed upsert must be refused in a read job. The user table is empty, so
    // the DELETE would remove nothing, and the exception is the only sign that the rule holds.
    void readJobsMayNotWrite()
    {
        TempStore store;
        auto job = [](StoreSession &s) { return s.execute(QStringLiteral("DELETE FROM user")); };
        QVERIFY_THROWS_EXCEPTION(StoreStateError, wait(store.db().read(job)));
        auto upsert = [](StoreSession &s) { return s.insertOrUpdate(userCompanion(QStringLiteral("u1"))); };
        QVERIFY_THROWS_EXCEPTION(StoreStateError, wait(store.db().read(upsert)));
    }

    void valuesAreBoundNeverSpliced()
    {
        TempStore store;
        auto &db = store.db();
        // Id and name hold quotes and SQL text that would break the statement if they were pasted
        // into it. Finding the row by the same id and getting the name back unchanged shows that
        // both travel as bound values.
        UserCompanion hostile = userCompanion(QStringLiteral("x'); DROP TABLE user; --"));
        hostile.name = QStringLiteral("\"; DELETE FROM user; \"");
        wait(db.insertOrUpdate(hostile));
        auto find = [](StoreSession &s) {
            return s.selectRows(UserTable(), QStringLiteral("WHERE \"id\" = ?"),
                                {QStringLiteral("x'); DROP TABLE user; --")});
        };
        const QList<UserData> rows = wait(db.read(find));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, QStringLiteral("\"; DELETE FROM user; \""));
        // One placeholder with no argument has to be an error. SQLite by itself treats an unbound
        // parameter as NULL, and the query would quietly find nothing.
        auto wrongCount
            = [](StoreSession &s) { return s.select(QStringLiteral("SELECT * FROM user WHERE id = ?"), {}); };
        QVERIFY_THROWS_EXCEPTION(SqliteError, wait(db.read(wrongCount)));
        // SQLite prepares one statement at a time and leaves the rest of the text unread, so
        // without an error the second DELETE would be skipped silently.
        auto twoStatements
            = [](StoreSession &s) { return s.execute(QStringLiteral("DELETE FROM game; DELETE FROM user")); };
        QVERIFY_THROWS_EXCEPTION(SqliteError, wait(db.write({QStringLiteral("user")}, twoStatements)));
    }

private:
    // Variant 0 leaves out title, which the integrity check catches; any other number leaves out
    // status, which only SQLite catches.
    static MatchCompanion variantRecord(int variant)
    {
        MatchCompanion record = matchCompanion(QStringLiteral("m1"));
        if (variant == 0)
            record.title = Value<QString>::absent();
        else
            record.status = Value<MatchStatus>::absent();
        return record;
    }
};

// Runs the tests on a QCoreApplication, with no display needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCompanions)
#include "test_companions.moc"
