/*
 * Checks the conversion of backend models into database records and the values that come back once
 * they are stored. Three builders supply fixed models, and each test converts one, checks which
 * columns the companion names and in what order, and in most cases writes it to a new TempStore.
 * Rows are then read as typed data or, through rawRow, as bare column values. Much depends on
 * which columns a conversion leaves out, because an upsert keeps the stored value of those and
 * overwrites the rest, even with NULL.
 */
#include "store_test_util.h"

#include "database/conversions.h"
#include "database/codecs/row_format.h"

#include <QTest>

using namespace storetest;

namespace {

// Leaves tournament unset so that the null case is covered, and sets updatedAt although the
// conversion drops it.
Match backendMatch()
{
    Match match;
    match.id = QStringLiteral("m1");
    match.game = QStringLiteral("g1");
    match.platform = PlatformId::xboxOld;
    match.date = QDateTime::fromSecsSinceEpoch(1714588200);
    match.user = QStringLiteral("u1");
    match.inviteds = {QStringLiteral("u3")};
    match.title = QStringLiteral("Friday raid");
    match.description = QStringLiteral("bring snacks");
    match.duration = 90;
    match.joined = {QStringLiteral("u1"), QStringLiteral("u2")};
    match.isPrivate = true;
    match.status = MatchStatus::running;
    // The extra 500 milliseconds and the UTC spec are deliberate: storage keeps whole seconds and
    // reads back in local time, and storedMatchReadsBackAsTheModel checks both.
    match.createdAt = QDateTime::fromMSecsSinceEpoch(1714000000500, Qt::UTC);
    match.lanEnabled = true;
    match.blockedUsers = {QStringLiteral("u9")};
    match.updatedAt = QDateTime::fromSecsSinceEpoch(1714600000);
    return match;
}

// Has no updatedAt, so the conversion must produce a present null for it.
ChatMessage backendMessage()
{
    ChatMessage message;
    message.id = QStringLiteral("x1");
    message.status = ChatMessageStatus::delivered;
    message.content = QStringLiteral("hello");
    message.type = ChatMessageType::match;
    message.conversation = QStringLiteral("m1");
    message.creator = QStringLiteral("u2");
    message.date = QDateTime::fromSecsSinceEpoch(1714588300);
    return message;
}

Game backendGame()
{
    Game game;
    game.id = QStringLiteral("g1");
    game.name = QStringLiteral("Doom");
    game.slug = QStringLiteral("doom");
    game.gameId = 2454;
    game.background = QStringLiteral("https://img/bg");
    game.screenshots = {QStringLiteral("s1"), QStringLiteral("s2")};
    game.description = QStringLiteral("demons");
    game.platforms = {PlatformId::pc, PlatformId::xboxSeries};
    return game;
}

// Drops the values and keeps the names in order, so a test can pin which columns are written and
// their sequence.
QStringList columnNames(const ColumnValues &values)
{
    QStringList names;
    for (const auto &[name, value] : values)
        names << name;
    return names;
}

// Returns the first row with its columns reachable by name, without the typed conversion. With no
// row the result is a default SqlRow, so callers store their data first.
SqlRow rawRow(AppDatabase &db, const QString &sql)
{
    auto job = [sql](StoreSession &s) { return s.select(sql).value(0); };
    return wait(db.read(job));
}

} // namespace

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    // The companion has nineteen fields, and the conversion leaves out last_updated, updated_at
    // and rowid. Adding one of them would make each repeated store overwrite what the database
    // holds there.
    void matchCompanionWritesSixteenColumns()
    {
        const MatchCompanion companion = toMatchCompanion(backendMatch());
        QCOMPARE(
            columnNames(companion.toColumns()),
            (QStringList{"id", "game", "title", "platform", "date", "user", "description", "duration", "private",
                         "tournament", "status", "joined", "inviteds", "blocked_users", "created_at", "lan_enabled"}));
        // An unset tournament is present with a null inside, so that a match which has lost its
        // tournament also loses the stored one.
        QVERIFY(companion.tournament.isPresent());
        QCOMPARE(companion.tournament.value(), std::nullopt);
        QCOMPARE(companion.toColumns().at(3).second, SqlValue(13)); // the index, not the RAWG id 80
        QVERIFY(!companion.updatedAt.isPresent()); // the model's updatedAt is not stored
    }

    void storingAMatchTwiceKeepsItsFirstStamp()
    {
        TempStore store;
        auto &db = store.db();
        wait(db.insertOrUpdate(toMatchCompanion(backendMatch())));
        // The insert stamps the row with the current time, and a second stamp could fall in the
        // same second and go unnoticed. Setting the column to 1000 makes any renewal visible. The
        // table name is quoted because MATCH is an SQLite keyword.
        auto age
            = [](StoreSession &s) { return s.execute(QStringLiteral("UPDATE \"match\" SET last_updated = 1000")); };
        wait(db.write({QStringLiteral("match")}, age));

        Match changed = backendMatch();
        changed.title = QStringLiteral("renamed");
        changed.tournament = QStringLiteral("cup");
        wait(db.insertOrUpdate(toMatchCompanion(changed)));

        // The renamed match has updated title and tournament, while last_updated still holds 1000.
        // updated_at is NULL even though the model has a value for it.
        const SqlRow row
            = rawRow(db, QStringLiteral("SELECT title, tournament, last_updated, updated_at FROM \"match\""));
        QCOMPARE(row.value(QStringLiteral("title")), SqlValue(QStringLiteral("renamed")));
        QCOMPARE(row.value(QStringLiteral("tournament")), SqlValue(QStringLiteral("cup")));
        QCOMPARE(row.value(QStringLiteral("last_updated")), SqlValue(1000));
        QCOMPARE(row.value(QStringLiteral("updated_at")), SqlValue());

        // A null tournament is written as NULL over the stored one.
        wait(db.insertOrUpdate(toMatchCompanion(backendMatch())));
        QCOMPARE(rawRow(db, QStringLiteral("SELECT tournament FROM \"match\"")).values().first(), SqlValue());
    }

    void storedMatchReadsBackAsTheModel()
    {
        TempStore store;
        auto &db = store.db();
        const Match match = backendMatch();
        wait(db.insertOrUpdate(toMatchCompanion(match)));
        // No condition is needed, since the store holds a single match.
        auto read = [](StoreSession &s) { return s.selectRow(MatchTable()); };
        const auto row = wait(db.read(read));
        QVERIFY(row);
        QCOMPARE(row->platform, PlatformId::xboxOld);
        QCOMPARE(row->status, MatchStatus::running);
        QCOMPARE(row->joined, match.joined);
        QCOMPARE(row->blockedUsers, match.blockedUsers);
        QCOMPARE(row->duration, qint64(90));
        QCOMPARE(row->isPrivate, true);
        QCOMPARE(row->lanEnabled, true);
        // Whole seconds, read back in local time.
        QCOMPARE(row->createdAt, QDateTime::fromSecsSinceEpoch(1714000000));
        // QDateTime equality compares moments and ignores the time spec, so local time needs a
        // check of its own.
        QCOMPARE(row->createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(row->date, match.date);
    }

    // The conversion names neither send_state nor parent_message, which exist only on the local
    // side. The test stores a pending reply, writes the server's version over it, and expects the
    // two local columns to survive while status and updated_at change.
    void chatMessageCompanionLeavesPendingAlone()
    {
        const ChatMessageCompanion companion = toChatMessageCompanion(backendMessage());
        QCOMPARE(columnNames(companion.toColumns()),
                 (QStringList{"id", "status", "content", "conversation", "creator", "date", "updated_at", "type"}));
        // Index 6 is updated_at, which is written as NULL when the backend gives no value.
        QCOMPARE(companion.toColumns().at(6).second, SqlValue());

        TempStore store;
        auto &db = store.db();
        // Starts from the same conversion and adds the two local fields by hand, as for a message
        // that is still being sent.
        ChatMessageCompanion pending = toChatMessageCompanion(backendMessage());
        pending.sendState = SendState::pending;
        pending.parentMessage = std::optional<QString>(QStringLiteral("x0"));
        wait(db.insertOrUpdate(pending));
        ChatMessage fromServer = backendMessage();
        fromServer.status = ChatMessageStatus::read;
        fromServer.updatedAt = QDateTime::fromSecsSinceEpoch(1714588400);
        wait(db.insertOrUpdate(toChatMessageCompanion(fromServer)));
        const SqlRow row = rawRow(
            db, QStringLiteral("SELECT status, send_state, parent_message, updated_at, type FROM chat_message"));
        QCOMPARE(row.value(QStringLiteral("status")), SqlValue(2));
        // The 0 is the pending state from the first write, and x0 in the next check comes from
        // there too.
        QCOMPARE(row.value(QStringLiteral("send_state")), SqlValue(0));
        QCOMPARE(row.value(QStringLiteral("parent_message")), SqlValue(QStringLiteral("x0")));
        QCOMPARE(row.value(QStringLiteral("updated_at")), SqlValue(1714588400));
        QCOMPARE(row.value(QStringLiteral("type")), SqlValue(2));

        // A new message from the backend is confirmed.
        ChatMessage other = backendMessage();
        // A new id makes this an insert instead of an update. The companion has no send_state, so
        // the value 2 in the check below, confirmed, is what a row gets when nothing is given.
        other.id = QStringLiteral("x2");
        wait(db.insertOrUpdate(toChatMessageCompanion(other)));
        QCOMPARE(rawRow(db, QStringLiteral("SELECT send_state FROM chat_message WHERE id = 'x2'")).values().first(),
                 SqlValue(2));
    }

    // Builds a complete row without a database, so the conversion itself has to fill in what the
    // backend lacks: no parent message, and a confirmed send state like the one a newly inserted
    // row gets.
    void chatMessageData()
    {
        ChatMessage message = backendMessage();
        message.updatedAt = QDateTime::fromSecsSinceEpoch(5);
        const ChatMessageData row = toChatMessageData(message);
        QCOMPARE(row.id, message.id);
        QCOMPARE(row.status, message.status);
        QCOMPARE(row.type, message.type);
        QCOMPARE(row.updatedAt, message.updatedAt);
        QCOMPARE(row.parentMessage, std::nullopt);
        QCOMPARE(row.sendState, SendState::confirmed);
    }

    // Runs the test once with both optional fields set and once with neither. The list of columns
    // must be the same in both runs, because an empty thumb or sender is written as NULL and not
    // left out.
    void notificationCompanion_data()
    {
        QTest::addColumn<bool>("withSender");
        QTest::newRow("sender and thumb") << true;
        QTest::newRow("neither") << false;
    }

    void notificationCompanion()
    {
        QFETCH(bool, withSender);
        UserNotification notification;
        notification.id = QStringLiteral("n1");
        notification.user = QStringLiteral("me");
        notification.type = NotificationType::request;
        notification.title = QStringLiteral("Ana wants to connect");
        if (withSender) {
            notification.thumb = QStringLiteral("https://img/t");
            notification.sender = QStringLiteral("u2");
        }
        notification.path = QStringLiteral("/friends");
        notification.read = false;
        notification.date = QDateTime::fromSecsSinceEpoch(1714588200);

        // The user of the notification is set above, but it has no column and is dropped here.
        // created_at is not named either and is filled in on insert.
        const NotificationCompanion companion = toNotificationCompanion(notification);
        QCOMPARE(columnNames(companion.toColumns()),
                 (QStringList{"id", "type", "title", "thumb", "sender", "path", "read", "date"}));

        TempStore store;
        auto &db = store.db();
        // Taken before the insert and in whole seconds, like the stored stamp, so the later
        // comparison holds even when both fall in the same second.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        wait(db.insertOrUpdate(companion));
        auto read = [](StoreSession &s) { return s.selectRow(NotificationTable()); };
        const auto row = wait(db.read(read));
        QVERIFY(row);
        QCOMPARE(row->type, NotificationType::request);
        QCOMPARE(row->sender, notification.sender);
        QCOMPARE(row->thumb, notification.thumb);
        QVERIFY(row->createdAt.toSecsSinceEpoch() >= before);
        QCOMPARE(rawRow(db, QStringLiteral("SELECT type FROM notification")).values().first(), SqlValue(1));
    }

    // Unlike a match, a game carries its own last_updated, set to the current time by the
    // conversion, so storing it again renews the stamp.
    void gameCompanion()
    {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const GameCompanion companion = toGameCompanion(backendGame());
        QCOMPARE(columnNames(companion.toColumns()),
                 (QStringList{"id", "name", "slug", "api_id", "platforms", "background", "screenshots", "description",
                              "last_updated"}));
        QCOMPARE(companion.apiId.value(), qint64(2454));
        // Platforms are written as their numeric ids in list order, unlike the single platform of
        // a match, which is stored as an index.
        QCOMPARE(companion.toColumns().at(4).second, SqlValue(QStringLiteral("[4,186]")));
        QVERIFY(companion.lastUpdated.value().toSecsSinceEpoch() >= before);
        QCOMPARE(companion.lastUpdated.value().timeSpec(), Qt::LocalTime);

        TempStore store;
        auto &db = store.db();
        wait(db.insertOrUpdate(companion));
        // The second store has no background, and it must erase the first one instead of keeping
        // it.
        Game bare = backendGame();
        bare.background.reset();
        wait(db.insertOrUpdate(toGameCompanion(bare)));
        auto read = [](StoreSession &s) { return s.selectRow(GameTable()); };
        const auto row = wait(db.read(read));
        QVERIFY(row);
        QCOMPARE(row->background, std::nullopt); // written over the stored one
        QCOMPARE(row->platforms, bare.platforms);
        QCOMPARE(row->screenshots, bare.screenshots);
    }

    void userData()
    {
        PublicUser user;
        user.id = QStringLiteral("u2");
        user.name = QStringLiteral("Ana");
        user.username = QStringLiteral("ana");
        user.thumb = QStringLiteral("t");
        user.image = QStringLiteral("i");
        user.connection = ConnectionStatus::partner;
        user.subscriptionStatus = SubscriptionStatus::active;
        // The stamp is passed in, not taken from the clock, so the whole text can be compared. The
        // expected time goes through dateTimeText, which keeps the test independent of the
        // machine's time zone. The connection status set above has no place in the row.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1714588200);
        const UserData row = toUserData(user, stamp);
        QCOMPARE(row.toString(),
                 QStringLiteral("UserData(id: u2, name: Ana, username: ana, thumb: t, image: i, "
                                "lastUpdated: %1, subscriptionStatus: SubscriptionStatus.active)")
                     .arg(dateTimeText(stamp)));
    }
};

QTEST_GUILESS_MAIN(TestConversions)
#include "test_conversions.moc"
