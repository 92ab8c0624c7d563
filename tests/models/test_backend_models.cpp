/*
 * Checks how the backend models move between JSON and C++ values: which keys a read insists on,
 * what the writers produce and what happens to bad input. One table of model shapes feeds the two
 * generic tests, strictRead and roundTrip; the others pin values, dates, platform ids, error texts
 * and malformed Unicode for single models. Many cases take a valid fixture, change one key and
 * read the result, so that a failure points at that key. Qt Test gives a slot the rows made by the
 * slot of the same name plus "_data", wherever the two stand in the class.
 */
#include "model_test_support.h"

#include "models/platform_games_state.h"
#include "platform/app_log.h"

#include <QTest>

namespace {

using P = Presence;

// Lists for each model its keys, how a key may be absent, and samples of values it must not
// accept. A fallback key has no samples because a bad value there is no error: its enum reader
// puts a default in place. The "type" of UserNotification and both enums of BugReport are required
// instead, so wrong codes must fail. The "_id" of GameSummary is the one defaulted key: when
// absent it reads as empty.
const QList<ModelShape> &backendShapes()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // for both data functions. A new model field needs an entry here, because keysOf turns the
    // same list into the writerKeys that roundTrip passes on.
    static const QList<ModelShape> shapes{
        {"UserProfile",
         {{"_id", P::required, wrong::text()},
          {"name", P::required, wrong::text()},
          {"username", P::required, wrong::text()},
          {"email", P::required, wrong::text()},
          {"platforms", P::required, wrong::intList()},
          {"image", P::required, wrong::text()},
          {"thumb", P::required, wrong::text()},
          {"notifications", P::required, wrong::integer()},
          {"availability", P::fallback, {}},
          {"subscription_status", P::fallback, {}}}},
        {"PublicUser",
         {{"_id", P::required, wrong::text()},
          {"name", P::required, wrong::text()},
          {"username", P::required, wrong::text()},
          {"thumb", P::required, wrong::text()},
          {"image", P::required, wrong::text()},
          {"connection", P::fallback, {}},
          {"subscription_status", P::fallback, {}}}},
        {"ChatUser",
         {{"_id", P::required, wrong::text()},
          {"name", P::required, wrong::text()},
          {"thumb", P::required, wrong::text()},
          {"username", P::required, wrong::text()}}},
        {"Game",
         {{"_id", P::required, wrong::text()},
          {"name", P::required, wrong::text()},
          {"slug", P::required, wrong::text()},
          {"gameId", P::required, wrong::integer()},
          {"background", P::optional, wrong::text()},
          {"screenshots", P::required, wrong::textList()},
          {"description", P::required, wrong::text()},
          {"platforms", P::required, wrong::platformList()}}},
        {"GameSummary",
         {{"_id", P::defaulted, wrong::text()},
          {"name", P::required, wrong::text()},
          {"background", P::optional, wrong::text()},
          {"slug", P::required, wrong::text()},
          {"gameId", P::required, wrong::integer()}}},
        {"GameWithMatchCount",
         {{"_id", P::required, wrong::text()},
          {"count", P::required, wrong::integer()},
          {"name", P::required, wrong::text()},
          {"background", P::optional, wrong::text()},
          {"slug", P::required, wrong::text()}}},
        {"PlatformWithGames",
         {{"platform", P::required, wrong::integer()}, {"games", P::required, wrong::objectList()}}},
        {"Match",
         {{"_id", P::required, wrong::text()},
          {"game", P::required, wrong::text()},
          {"platform", P::required, wrong::platform()},
          {"date", P::required, wrong::dateTime()},
          {"user", P::required, wrong::text()},
          {"inviteds", P::required, wrong::textList()},
          {"title", P::required, wrong::text()},
          {"description", P::required, wrong::text()},
          {"duration", P::required, wrong::integer()},
          {"joined", P::required, wrong::textList()},
          {"private", P::required, wrong::boolean()},
          {"tournament", P::optional, wrong::text()},
          {"status", P::fallback, {}},
          {"createdAt", P::required, wrong::dateTime()},
          {"lanEnabled", P::required, wrong::boolean()},
          {"blockedUsers", P::required, wrong::textList()},
          {"updatedAt", P::optional, wrong::dateTime()}}},
        {"ChatMessage",
         {{"id", P::required, wrong::text()},
          {"status", P::fallback, {}},
          {"content", P::required, wrong::text()},
          {"type", P::fallback, {}},
          {"conversation", P::required, wrong::text()},
          {"creator", P::required, wrong::text()},
          {"date", P::required, wrong::dateTime()},
          {"updatedAt", P::optional, wrong::dateTime()}}},
        {"ChatSummary",
         {{"_id", P::required, wrong::text()},
          {"unreadCount", P::required, wrong::integer()},
          {"message", P::required, wrong::object()}}},
        {"Friendship",
         {{"createdAt", P::required, wrong::dateTime()},
          {"_id", P::required, wrong::text()},
          {"user1", P::required, wrong::text()},
          {"user2", P::required, wrong::text()},
          {"status", P::fallback, {}}}},
        {"UserNotification",
         {{"_id", P::required, wrong::text()},
          {"user", P::required, wrong::text()},
          {"type", P::required, wrong::enumMatching()},
          {"title", P::required, wrong::text()},
          {"thumb", P::optional, wrong::text()},
          {"sender", P::optional, wrong::text()},
          {"path", P::required, wrong::text()},
          {"read", P::required, wrong::boolean()},
          {"date", P::required, wrong::dateTime()}}},
        {"UserReport",
         {{"type", P::fallback, {}},
          {"user", P::required, wrong::text()},
          {"to", P::required, wrong::text()},
          {"description", P::required, wrong::text()},
          {"media", P::required, wrong::text()},
          {"date", P::required, wrong::dateTime()},
          {"status", P::required, wrong::integer()},
          {"_id", P::required, wrong::text()}}},
        {"BugReport",
         {{"type", P::required, wrong::enumAtIndex()},
          {"user", P::required, wrong::text()},
          {"description", P::required, wrong::text()},
          {"media", P::required, wrong::text()},
          {"date", P::required, wrong::dateTime()},
          {"status", P::required, wrong::enumAtIndex()},
          {"_id", P::required, wrong::text()}}},
        {"ProfileImages", {{"thumb", P::required, wrong::text()}, {"image", P::required, wrong::text()}}},
    };
    return shapes;
}

// Swaps the whole platform list of the game fixture and leaves its other keys as they were, so the
// outcome of a read depends on these ids alone.
QJsonObject gameWithPlatforms(const QJsonArray &platforms)
{
    return withValue(fixtures::game(), "platforms", platforms);
}

} // namespace

// The slots share no members, so they can be run singly. The application log is the one outside
// object that is changed here: readableElementsOfANestedList adds an observer to it and has to
// take it off again.
class TestBackendModels : public QObject
{
    Q_OBJECT

private slots:
    void strictRead_data()
    {
        // Qt Test needs the columns defined before the first row is added, so these two calls
        // cannot be swapped.
        addStrictReadColumns();
        addStrictReadRows(backendShapes());
    }

    void strictRead() { checkStrictReadRow(); }

    void roundTrip_data()
    {
        // A row carries the model's name as text and no C++ type, which lets one test body serve
        // all the models in the table.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("writerKeys");
        for (const ModelShape &shape : backendShapes())
            QTest::newRow(shape.model) << QString::fromLatin1(shape.model) << keysOf(shape);
    }

    void roundTrip()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, writerKeys);
        checkRoundTrip(model, writerKeys);
    }

    // The enum values expected here all differ from index 0, for example partners (1), active (2)
    // and running (1). Their keys fall back to index 0 when they cannot be read, so a reader that
    // had merely fallen back would be caught.
    void readsMembersOfTheFixtures()
    {
        const UserProfile profile = UserProfile::fromJson(fixtures::userProfile());
        QCOMPARE(profile.id, QStringLiteral("u1"));
        QCOMPARE(profile.email, QStringLiteral("ana@example.test"));
        // A profile keeps its platforms as the plain integers that were sent. Game differs: it
        // turns each id into a PlatformId and refuses an unknown one.
        QCOMPARE(profile.platforms, QList<int>({4, 187}));
        QCOMPARE(profile.notifications, 3);
        QCOMPARE(profile.availability, UserAvailability::partners);
        QCOMPARE(profile.subscriptionStatus, SubscriptionStatus::active);

        const Match match = Match::fromJson(fixtures::match());
        QCOMPARE(match.platform, PlatformId::xboxOld);
        QCOMPARE(match.inviteds, QStringList({"u2", "u3"}));
        QCOMPARE(match.duration, 90);
        QVERIFY(match.isPrivate);
        QVERIFY(match.lanEnabled);
        QCOMPARE(match.tournament, std::optional<QString>("t1"));
        QCOMPARE(match.status, MatchStatus::running);
        QCOMPARE(match.blockedUsers, QStringList({"u9"}));

        const ChatSummary summary = ChatSummary::fromJson(fixtures::chatSummary());
        QCOMPARE(summary.unreadCount, 4);
        QCOMPARE(summary.message.content, QStringLiteral("Hi \"there\" \u00e9"));
        QCOMPARE(summary.message.type, ChatMessageType::match);
        QCOMPARE(summary.message.status, ChatMessageStatus::read);
        // The time includes 123 milliseconds, so a reader that cut the date to whole seconds would
        // fail here.
        QCOMPARE(summary.message.date, QDateTime(QDate(2024, 5, 1), QTime(18, 31, 2, 123), Qt::UTC));

        const PlatformWithGames platform = PlatformWithGames::fromJson(fixtures::platformWithGames());
        QCOMPARE(platform.games.size(), 2);
        QCOMPARE(platform.games.at(1).id, QStringLiteral("g4"));
        // The second game has no background. An optional key without a value must give an empty
        // optional, which callers can tell apart from empty text.
        QVERIFY(!platform.games.at(1).background);

        const UserNotification notification = UserNotification::fromJson(fixtures::userNotification());
        QCOMPARE(notification.sender, std::optional<QString>("u2"));
        QVERIFY(!notification.read);
    }

    // Only whole values pass this way: a "count" of 1.5 is refused with "must be an integer" in
    // readableElementsOfANestedList.
    void integerFieldAcceptsWholeDouble()
    {
        // QJsonValue holds every number as a double: 90.0 is the integer 90.
        const Match match = Match::fromJson(withValue(fixtures::match(), "duration", 90.0));
        QCOMPARE(match.duration, 90);
    }

    void matchDatesKeepTheirForms()
    {
        const Match match = Match::fromJson(fixtures::match());
        // "date" becomes local time, the same instant; "createdAt" stays UTC.
        QCOMPARE(match.date.timeSpec(), Qt::LocalTime);
        // QDateTime equality compares instants and ignores the time spec, which is why the spec
        // has a check of its own. The expected values also fix the zone the test needs: 18:30 UTC
        // has to show as 21:30, so local time must be three hours ahead of UTC.
        QCOMPARE(match.date.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC));
        QCOMPARE(match.date.time(), QTime(21, 30));
        QCOMPARE(match.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(match.createdAt, QDateTime(QDate(2024, 4, 20), QTime(9, 15, 30, 250), Qt::UTC));

        const QJsonObject written = match.toJson();
        // The dates leave in different forms. "date" is local time without a zone suffix, so its
        // text gives the instant only together with the zone; "createdAt" and "updatedAt" end in
        // Z. Milliseconds are written even when they are zero.
        QCOMPARE(written.value("date").toString(), QStringLiteral("2024-05-01T21:30:00.000"));
        QCOMPARE(written.value("createdAt").toString(), QStringLiteral("2024-04-20T09:15:30.250Z"));
        QCOMPARE(written.value("updatedAt").toString(), QStringLiteral("2024-04-21T10:00:00.000Z"));
    }

    void matchCreatedAtIsWrittenAsUtc()
    {
        // A "createdAt" sent without a zone is local; the writer still gives its UTC instant.
        const Match match = Match::fromJson(withValue(fixtures::match(), "createdAt", "2024-04-20T12:00:00"));
        // Without a suffix, 12:00:00 is taken as local noon. With local time three hours ahead,
        // that is 09:00 UTC, the value the writer must give.
        QCOMPARE(match.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(match.toJson().value("createdAt").toString(), QStringLiteral("2024-04-20T09:00:00.000Z"));
    }

    void gameSummaryWithoutIdReadsEmptyId()
    {
        const GameSummary game = GameSummary::fromJson(withoutKey(fixtures::gameSummary(), "_id"));
        QCOMPARE(game.id, QString(""));
        // Written without an id, so that it reads back (an empty id is refused).
        QVERIFY(!game.toJson().contains(QLatin1String("_id")));
        QCOMPARE(GameSummary::fromJson(game.toJson()).name, game.name);
    }

    void gamePlatformsTravelAsRawgIds_data()
    {
        QTest::addColumn<QJsonArray>("platforms");
        QTest::addColumn<QList<PlatformId>>("expected");
        QTest::newRow("pc and series") << QJsonArray{4, 186}
                                       << QList<PlatformId>{PlatformId::pc, PlatformId::xboxSeries};
        QTest::newRow("series alone") << QJsonArray{186} << QList<PlatformId>{PlatformId::xboxSeries};
        QTest::newRow("empty") << QJsonArray{} << QList<PlatformId>{};
        // The ids 1, 80, 7 are in neither ascending id order nor ascending enum order, so a reader
        // or writer that sorted the list would fail this row.
        QTest::newRow("order kept") << QJsonArray{1, 80, 7}
                                    << QList<PlatformId>{PlatformId::xboxOne, PlatformId::xboxOld, PlatformId::switch1};
    }

    void gamePlatformsTravelAsRawgIds()
    {
        QFETCH(QJsonArray, platforms);
        QFETCH(QList<PlatformId>, expected);
        const Game game = Game::fromJson(gameWithPlatforms(platforms));
        QCOMPARE(game.platforms, expected);
        // The writer must give back the ids and not the enum indexes: pc and xboxSeries go out as
        // 4 and 186, not as 0 and 16.
        QCOMPARE(game.toJson().value("platforms").toArray(), platforms);
    }

    void publicUserCopiesThroughItsWriter()
    {
        const PublicUser original = PublicUser::fromJson(fixtures::publicUser());
        const PublicUser copy = PublicUser::fromJson(original.toJson());
        QCOMPARE(copy.id, original.id);
        QCOMPARE(copy.name, original.name);
        QCOMPARE(copy.username, original.username);
        QCOMPARE(copy.thumb, original.thumb);
        QCOMPARE(copy.image, original.image);
        // These two are compared with fixed values because their keys fall back without an error.
        // Had the writer lost or garbled them, the copy would hold none and free, both index 0,
        // instead of partner and trial.
        QCOMPARE(copy.connection, ConnectionStatus::partner);
        QCOMPARE(copy.subscriptionStatus, SubscriptionStatus::trial);
    }

    void nestedFailureNamesTheOuterKey_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("message");
        // The expected texts are beginnings, matched with startsWith. A failure inside a nested
        // object is introduced by the outer key, here "message", and then names the inner one.
        QTest::newRow("chat summary message")
            << "ChatSummary"
            << withValue(fixtures::chatSummary(), "message", withoutKey(fixtures::chatMessage(), "date"))
            << "in \"message\": key \"date\" is missing";
        // Element positions count from zero: in 4, 186, 3 the unknown id is element 2. One bad id
        // fails the whole game, unlike a bad entry in the "games" of a platform, which is dropped.
        QTest::newRow("game platform element")
            << "Game" << gameWithPlatforms({4, 186, 3}) << "key \"platforms\" element 2: no matching element";
    }

    // One game of a platform that does not read costs that game only; the log names where.
    void readableElementsOfANestedList_data()
    {
        QTest::addColumn<QJsonValue>("bad");
        QTest::addColumn<QString>("why");
        // The rows cover three kinds of bad element: a field with an unusable value, an object
        // that lacks its keys, and something that is no object. The empty object is reported by
        // "_id", the first key in the model's shape.
        QTest::newRow("fraction") << QJsonValue(withValue(fixtures::gameWithMatchCount(), "count", 1.5))
                                  << "key \"count\" must be an integer";
        QTest::newRow("incomplete") << QJsonValue(QJsonObject{}) << "key \"_id\" is missing";
        QTest::newRow("text") << QJsonValue("x") << "must be an object, got text";
    }
    void readableElementsOfANestedList()
    {
        QFETCH(QJsonValue, bad);
        QFETCH(QString, why);
        // The bad element stands between two good ones. This shows that reading goes on after a
        // failure, and that the log counts positions in the input: element 1 of 3, although only
        // two games are kept.
        const QJsonObject json
            = withValue(fixtures::platformWithGames(), "games",
                        QJsonArray{fixtures::gameWithMatchCount(), bad, fixtures::gameWithMatchCount()});
        QStringList lines;
        // The observer holds a reference to lines, so it must be removed before lines goes out of
        // scope. That happens ahead of the checks, because a failed QCOMPARE returns from the slot
        // at once.
        const int id = appLog().addObserver([&lines](const AppLogger::Record &record) { lines << record.message; });
        const PlatformWithGames platform = PlatformWithGames::fromJson(json);
        appLog().removeObserver(id);
        QCOMPARE(platform.games.size(), 2);
        // This check also protects the next one: lines.first() needs a list with something in it,
        // and a failed QCOMPARE leaves before reaching it.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("in \"games\": dropped element 1 of 3: ") + why),
                 qPrintable(lines.first()));
    }

    void nestedFailureNamesTheOuterKey()
    {
        QFETCH(QString, model);
        QFETCH(QJsonObject, json);
        QFETCH(QString, message);
        try {
            // The codec is found by the model's name, so one body covers both rows. The handler
            // takes ModelError and its subclasses; any other exception is not accepted as the
            // expected failure.
            codecNamed(model).readWrite(json);
            QFAIL("read succeeded");
        } catch (const ModelError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        }
    }

    void platformGamesStateWritesItsFields()
    {
        PlatformGamesState state;
        state.platform = 187;
        state.games = PlatformWithGames::fromJson(fixtures::platformWithGames()).games;
        state.page = 3;
        state.status = PlatformGamesStatus::failure;
        state.hasReachedMax = true;

        const QByteArray text = state.toJsonText();
        // QJsonObject sorts its keys and would put "games" first, so the order of writing can be
        // seen only in the text. Parsing that text must then give the same object as toJson, which
        // ties the two writers together.
        QCOMPARE(topLevelKeys(text), QStringList({"platform", "games", "page", "status", "hasReachedMax"}));
        const QJsonObject json = state.toJson();
        QCOMPARE(QJsonDocument::fromJson(text).object(), json);
        QCOMPARE(json.value("platform").toInt(), 187);
        QCOMPARE(json.value("page").toInt(), 3);
        // The status is written as its enum index: initial is 0, success 1 and failure 2.
        QCOMPARE(json.value("status").toInt(), 2);
        QCOMPARE(json.value("hasReachedMax").toBool(), true);
        const QJsonArray games = json.value("games").toArray();
        QCOMPARE(games.size(), 2);
        QCOMPARE(games.at(0).toObject(), fixtures::gameWithMatchCount());
        // Nested models keep their own key order in the text form.
        QVERIFY(text.contains(
            "{\"_id\":\"g3\",\"count\":12,\"name\":\"Halo\",\"background\":\"halo.jpg\",\"slug\":\"halo\"}"));
    }

    // Text with an unpaired surrogate is no valid Unicode, and stored it would turn into "?",
    // so two such ids would become one: ids are refused, content gets U+FFFD instead. An empty
    // id names no row and is refused the same way.
    void unpairedSurrogatesInIdsAreRefused_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // UTF-16 writes a character beyond U+FFFF as a high surrogate (D800 to DBFF) followed by a
        // low one (DC00 to DFFF). The samples are the first high, the first low and the last high,
        // so both ends of the high range are tried.
        const QString high(QChar(0xD800));
        const QString low(QChar(0xDC00));
        const QString otherHigh(QChar(0xDBFF));
        // Three broken forms are tried for each key: a high surrogate with nothing after it, a low
        // one after an ordinary letter, and a high one before an ordinary letter.
        for (const char *key : {"id", "conversation", "creator"}) {
            QTest::addRow("ChatMessage %s, lone high", key) << "ChatMessage" << key << high;
            QTest::addRow("ChatMessage %s, lone low", key) << "ChatMessage" << key << QStringLiteral("a") + low;
            QTest::addRow("ChatMessage %s, high before text", key)
                << "ChatMessage" << key << otherHigh + QStringLiteral("b");
        }
        // clang-format off
        QTest::newRow("OutgoingChatMessage id") << "OutgoingChatMessage" << "id" << high;
        QTest::newRow("OutgoingChatMessage conversation") << "OutgoingChatMessage" << "conversation" << low;
        QTest::newRow("RecipientStatusUpdate id") << "RecipientStatusUpdate" << "id" << otherHigh;
        QTest::newRow("Match _id") << "Match" << "_id" << high;
        QTest::newRow("Match joined") << "Match" << "joined" << high;
        QTest::newRow("UserNotification sender") << "UserNotification" << "sender" << low;
        QTest::newRow("ChatMessage id, empty") << "ChatMessage" << "id" << "";
        QTest::newRow("ChatMessage conversation, empty") << "ChatMessage" << "conversation" << "";
        QTest::newRow("RecipientStatusUpdate id, empty") << "RecipientStatusUpdate" << "id" << "";
        QTest::newRow("Match _id, empty") << "Match" << "_id" << "";
        QTest::newRow("Match joined, empty") << "Match" << "joined" << "";
        QTest::newRow("UserNotification sender, empty") << "UserNotification" << "sender" << "";
        // clang-format on
    }

    void unpairedSurrogatesInIdsAreRefused()
    {
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Pairs each reader with an object it accepts. The lambdas drop the model they read, so
        // readers with different return types fit one function signature.
        std::map<QString, std::pair<QJsonObject, std::function<void(const QJsonObject &)>>> readers{
            {"ChatMessage", {fixtures::chatMessage(), [](const QJsonObject &j) { ChatMessage::fromJson(j); }}},
            {"OutgoingChatMessage",
             {QJsonObject{{"id", "c1"}, {"conversation", "f1"}, {"content", "hi"}, {"type", 0}},
              [](const QJsonObject &j) { OutgoingChatMessage::fromJson(j); }}},
            {"RecipientStatusUpdate",
             {QJsonObject{{"id", "c1"}, {"status", 1}},
              [](const QJsonObject &j) { RecipientStatusUpdate::fromJson(j); }}},
            {"Match", {fixtures::match(), [](const QJsonObject &j) { Match::fromJson(j); }}},
            {"UserNotification",
             {fixtures::userNotification(), [](const QJsonObject &j) { UserNotification::fromJson(j); }}},
        };
        auto &[json, read] = readers.at(model);
        read(json); // the fixture itself reads
        // The change is made on a copy and touches one key. Since the unchanged object has just
        // been read, the expected ModelFormatError comes from the inserted text.
        QJsonObject bad = json;
        // "joined" is a list, so the bad id goes in behind the valid "u1". The reader therefore
        // has to check elements after the first, and one bad id refuses the whole match.
        bad.insert(key,
                   key == QLatin1String("joined") ? QJsonValue(QJsonArray{QStringLiteral("u1"), text})
                                                  : QJsonValue(text));
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, read(bad));
    }

    void unpairedSurrogatesInContentBecomeReplacementCharacters()
    {
        QJsonObject json = fixtures::chatMessage();
        const QString pair = QStringLiteral("\U0001F600");
        json.insert("content", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + pair + QChar(0xDC00));
        // The lone D800 before "b" and the DC00 at the end each become one U+FFFD. U+1F600 is
        // stored as D83D DE00, a proper pair, and must survive although a stray low surrogate
        // follows it directly.
        QCOMPARE(ChatMessage::fromJson(json).content, QStringLiteral("a\uFFFDb") + pair + QStringLiteral("\uFFFD"));
        QCOMPARE(ChatMessage::fromJson(fixtures::chatMessage()).content, QStringLiteral("Hi \"there\" \u00e9"));
    }

    void chatMessageTextIsTheNotificationPayload()
    {
        const ChatMessage message = ChatMessage::fromJson(fixtures::chatMessage());
        // Whole byte strings are compared, so key order and the absence of spaces between tokens
        // count as well as the values. Status 2 is read and type 2 is match; quotes in the content
        // are escaped, while the accented letter stays as its UTF-8 bytes C3 A9.
        QCOMPARE(message.toJsonText(),
                 QByteArray("{\"id\":\"c1\",\"status\":2,\"content\":\"Hi \\\"there\\\" ") + QByteArray("\xc3\xa9")
                     + QByteArray("\",\"type\":2,\"conversation\":\"m1\",\"creator\":\"u1\","
                                  "\"date\":\"2024-05-01T18:31:02.123Z\",\"updatedAt\":\"2024-05-01T18:32:00.000Z\"}"));
    }
};

// The class uses Q_OBJECT in a source file, so the code moc generates for it is included below. It
// has to come after the class because it needs the full definition.
TERVALIN_MODELS_TEST_MAIN(TestBackendModels)
#include "test_backend_models.moc"
