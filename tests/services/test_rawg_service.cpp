/*
 * Checks how games are searched and listed through RAWG: the exact query sent, the rewriting of
 * artwork URLs, the failure and logging style, and the order in which records are written. Calls
 * go through a table of named operations that turn typed results into JSON, so one data-driven
 * test body can serve both. Each test queues a reply first, runs the operation, then reads the
 * recorded request. The reply builders and their cropped counterpart form a pair and have to
 * change together.
 */
#include "services/rawg_games_page.h"
#include "services/rawg_service.h"
#include "services/service_test_kit.h"

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

// The replies name media.rawg.io while the expected results name this host, so a crop that merely
// kept the incoming host would be noticed.
const QString mediaHost = QStringLiteral("https://media.test");

struct RawgFixture : kit::RestFixture {
    // Made per call: the server's port is known only once it listens.
    RawgService service() const { return RawgService(server.url(), mediaHost); }
};

using Op = kit::Operation<RawgFixture>;

// The keys are shared with styleTable() and the data rows, and at() throws on a name that is
// missing here. The lambdas capture nothing, so their coroutines depend only on the fixture passed
// in.
const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"searchGame",
         [](RawgFixture &f) -> QCoro::Task<QJsonValue> {
             // The service is a temporary, but it lives until the end of the full expression, so
             // it is still there while the call is suspended. The search text holds a plus, a
             // space and an ampersand because each would change the query's meaning if left
             // unescaped.
             co_return kit::toJsonValue(
                 co_await f.service().searchGame(QStringLiteral("C++ & co"), QStringLiteral("4")));
         }},
        {"getPlatformGames",
         [](RawgFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service().getPlatformGames(QStringLiteral("187")));
         }},
    };
    return table;
}

// The two operations differ in log level: a failed search is a warning, a failed platform listing
// an error. The prefixes are matched as text, so a reworded log line has to be changed here too.
const QList<std::pair<QString, StyleCase>> &styleTable()
{
    using L = AppLogger::Level;
    static const QList<std::pair<QString, StyleCase>> table{
        {"searchGame", {Style::logAndPass, true, false, "Error in RawgService.searchGame: ", L::warning}},
        {"getPlatformGames", {Style::logAndPass, true, false, "RawgService: reading platform games failed", L::error}},
    };
    return table;
}

// Three forms of artwork: a URL, an explicit null and no key at all. A game stays readable in each
// of them.
QJsonArray rawgResults()
{
    return QJsonArray{
        QJsonObject{{"name", "Halo"}, {"id", 1}, {"background_image", "https://media.rawg.io/media/games/ab/cd.jpg"}},
        QJsonObject{{"name", "Portal"}, {"id", 2}, {"background_image", QJsonValue::Null}},
        QJsonObject{{"name", "Doom"}, {"id", 3}},
    };
}

// What rawgResults() turns into: "/media/games/ab/cd.jpg" gains "crop/600/400" after "media", and
// Doom's missing image comes out as an explicit null, just like Portal's.
QJsonArray croppedResults()
{
    return QJsonArray{
        QJsonObject{
            {"name", "Halo"}, {"id", 1}, {"background_image", mediaHost + "/media/crop/600/400/games/ab/cd.jpg"}},
        QJsonObject{{"name", "Portal"}, {"id", 2}, {"background_image", QJsonValue::Null}},
        QJsonObject{{"name", "Doom"}, {"id", 3}, {"background_image", QJsonValue::Null}},
    };
}

// A complete page as getPlatformGames needs it; tests remove or replace single keys to see which
// ones matter. The count of 40 deliberately need not match the number of results.
QJsonObject page(const QJsonArray &results)
{
    return QJsonObject{{"count", 40},
                       {"next", "https://api.rawg.io/api/games?page=2"},
                       {"previous", QJsonValue::Null},
                       {"results", results},
                       {"seo_title", "t"},
                       {"seo_description", "d"},
                       {"seo_keywords", "k"},
                       {"seo_h1", "h"},
                       {"noindex", false},
                       {"nofollow", true},
                       {"description", "desc"},
                       {"nofollow_collections", QJsonArray{"stores"}}};
}

} // namespace

class TestRawgService : public QObject
{
    Q_OBJECT

private:
    RawgFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsTheQueryInOrderAndCropsArtwork_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QString>("query");
        // clang-format off
        QTest::newRow("searchGame") << "searchGame" << QJsonValue(QJsonObject{{"results", rawgResults()}})
                                    << "key=rawg-test-key&search=C%2B%2B%20%26%20co&platforms=4&page_size=6";
        // The reply is a whole page, yet the expected result is the bare list of games, the same
        // as for a search.
        QTest::newRow("getPlatformGames") << "getPlatformGames" << QJsonValue(page(rawgResults()))
                                          << "key=rawg-test-key&platforms=187&page_size=6&tags=online";
        // clang-format on
    }
    void sendsTheQueryInOrderAndCropsArtwork()
    {
        QFETCH(QString, operation);
        QFETCH(QJsonValue, reply);
        QFETCH(QString, query);
        m_f.server.enqueue(ScriptedReply::json(reply));
        const Outcome outcome = kit::capture(operations().at(operation)(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        // The query is compared as one encoded string, so the order of its parameters counts as
        // well as their values.
        kit::checkRecorded(m_f.server.lastRequest(), "GET", QStringLiteral("/api/games"), query, QByteArray(),
                           QJsonValue(QJsonValue::Undefined));
        QCOMPARE(outcome.result, QJsonValue(croppedResults()));
    }

    void takesItsHostsFromTheConfiguration()
    {
        const QString local = m_f.server.url(QStringLiteral("/rawg"));
        // The API address ends in a slash and the media address does not. The path expected below
        // has no doubled slash, so the trailing one must be dropped before "/api/games" is
        // appended.
        AppConfig::setValues({{QStringLiteral("RAWG_API_KEY"), QStringLiteral("k")},
                              {QStringLiteral("RAWG_API_URL"), local + QStringLiteral("/")},
                              {QStringLiteral("RAWG_MEDIA_URL"), local}});
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"results", rawgResults()}}));
        const RawgService service;
        const QList<RawgGame> games
            = testkit::awaitTask(service.searchGame(QStringLiteral("Halo"), QStringLiteral("4")));
        QCOMPARE(m_f.server.lastRequest().path, QStringLiteral("/rawg/api/games"));
        // value(0) gives a default game when the list is empty, so an empty answer fails the
        // comparison instead of reading out of range.
        QCOMPARE(games.value(0).backgroundImage.value_or(QString()),
                 local + QStringLiteral("/media/crop/600/400/games/ab/cd.jpg"));
        // The one-argument crop takes its host from the configuration too: of "a/b/c.jpg" the last
        // two parts, "b/c.jpg", are kept and put under "games".
        QCOMPARE(cropRawgImageUrl(QStringLiteral("a/b/c.jpg")),
                 local + QStringLiteral("/media/crop/600/400/games/b/c.jpg"));

        // Unset or blank, the public hosts hold.
        AppConfig::setValues({{QStringLiteral("RAWG_API_URL"), QStringLiteral(" ")}});
        QCOMPARE(configuredRawgApiHost(), QStringLiteral("https://api.rawg.io"));
        // setValues replaces the whole set: the media address given earlier is gone because the
        // second call did not repeat it.
        QCOMPARE(configuredRawgMediaHost(), QStringLiteral("https://media.rawg.io"));
    }

    void failsInItsStyle_data() { kit::addStyleRows<RawgFixture>(styleTable()); }
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable(), QStringLiteral("RAWG_API_KEY")); }

    // A search needs just the "results" key, unlike a platform page, and an empty list is a valid
    // answer, not a failure.
    void anEmptySearchReadsNothingElse()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"results", QJsonArray{}}}));
        QCOMPARE(kit::capture(operations().at("searchGame")(m_f)).result, QJsonValue(QJsonArray{}));
    }

    // A missing list is not the same as an empty one: even with a count of 0, the reply is
    // rejected and the failure logged.
    void aSearchWithoutResultsFails()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"count", 0}}));
        kit::LogCapture log;
        QCOMPARE(kit::capture(operations().at("searchGame")(m_f)).errorClass, QStringLiteral("ModelTypeError"));
        QVERIFY(log.contains(QStringLiteral("Error in RawgService.searchGame: ")));
    }

    // The game has no "id". Its missing image would be accepted, so it is the id that makes the
    // search fail, with no shortened list returned.
    void aBadGameFailsTheWholeSearch()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"results", QJsonArray{QJsonObject{{"name", "x"}}}}}));
        QCOMPARE(kit::capture(operations().at("searchGame")(m_f)).errorClass, QStringLiteral("ModelTypeError"));
    }

    // "next" and "previous" are left out of the keys because the tests below accept a null "next"
    // and an absent "previous".
    void aPageLackingARequiredKeyFails_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"count", "results", "seo_title", "seo_description", "seo_keywords", "seo_h1", "noindex",
                                "nofollow", "description", "nofollow_collections"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void aPageLackingARequiredKeyFails()
    {
        QFETCH(QString, key);
        QJsonObject reply = page(rawgResults());
        reply.remove(key);
        m_f.server.enqueue(ScriptedReply::json(reply));
        kit::LogCapture log;
        const Outcome outcome = kit::capture(operations().at("getPlatformGames")(m_f));
        QCOMPARE(outcome.errorClass, QStringLiteral("ModelTypeError"));
        // The message has to name the missing key, which ties the failure to the key removed in
        // this row.
        QVERIFY(outcome.message.contains(key));
        QVERIFY(log.contains(QStringLiteral("RawgService: reading platform games failed"), AppLogger::Level::error));
    }

    void theLastPageWithoutANextPageReads()
    {
        QJsonObject reply = page(rawgResults());
        reply.insert("next", QJsonValue::Null);
        m_f.server.enqueue(ScriptedReply::json(reply));
        const Outcome outcome = kit::capture(operations().at("getPlatformGames")(m_f));
        QVERIFY2(outcome.errorClass.isEmpty(), qPrintable(outcome.message));
        QCOMPARE(outcome.result.toArray().size(), rawgResults().size());
    }

    void aPageWithoutPreviousStillReads()
    {
        QJsonObject reply = page(QJsonArray{});
        reply.remove("previous");
        m_f.server.enqueue(ScriptedReply::json(reply));
        QCOMPARE(kit::capture(operations().at("getPlatformGames")(m_f)).result, QJsonValue(QJsonArray{}));
    }

    void keepsTheKeyOutOfLogsAndErrors()
    {
        // Two calls follow, so the reply has to be repeated; a 401 makes both take the path that
        // logs and reports an error.
        m_f.server.replyAlways(ScriptedReply::json(QJsonObject{{"detail", "bad"}}, 401));
        kit::LogCapture httpLines(httpLog());
        kit::LogCapture appLines;
        const Outcome searched = kit::capture(operations().at("searchGame")(m_f));
        const Outcome listed = kit::capture(operations().at("getPlatformGames")(m_f));
        // This shows that the query was logged at all. Without it, the search for the key below
        // would also pass on an empty log.
        QVERIFY(httpLines.all().contains(QStringLiteral("key=REDACTED")));
        for (const QString &text : {httpLines.all(), appLines.all(), searched.message, listed.message})
            QVERIFY2(!text.contains(kit::rawgKey), qPrintable(text));
        // The redaction must touch only what is logged: the server still receives the real key.
        QVERIFY(m_f.server.lastRequest().query.contains(QStringLiteral("key=rawg-test-key")));
    }

    // The crop keeps the last two parts of the path and puts them under "screenshots" or "games".
    // The expected URLs use the public media host, so no other RAWG_MEDIA_URL may be in force
    // here.
    void cropsImageUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("crop");
        const QString games = QStringLiteral("https://media.rawg.io/media/crop/600/400/games/");
        const QString screenshots = QStringLiteral("https://media.rawg.io/media/crop/600/400/screenshots/");
        // clang-format off
        QTest::newRow("empty") << "" << "";
        // A null QString equals an empty one, so this row checks that null is accepted, not that
        // null is returned.
        QTest::newRow("null") << QString() << "";
        QTest::newRow("no slash") << "image.jpg" << "image.jpg";
        // With fewer than two slashes there are no two parts to take after a slash, and the text
        // is returned unchanged.
        QTest::newRow("one slash") << "games/image.jpg" << "games/image.jpg";
        QTest::newRow("two slashes") << "a/b/c.jpg" << games + "b/c.jpg";
        QTest::newRow("game image") << "https://media.rawg.io/media/games/618/618c.jpg" << games + "618/618c.jpg";
        QTest::newRow("screenshot") << "https://media.rawg.io/media/screenshots/1a/1a2b.jpg" << screenshots + "1a/1a2b.jpg";
        QTest::newRow("other host keeps only the last two parts") << "https://cdn.example.test/x/y/z/w.png"
                                                                  << games + "z/w.png";
        // Cropping twice gives the same URL, because the last two parts of a cropped URL are still
        // "61/6a.jpg".
        QTest::newRow("already cropped") << games + "61/6a.jpg" << games + "61/6a.jpg";
        // The part after the last slash is empty and counts as one of the two, which leaves "ab/".
        QTest::newRow("trailing slash") << "https://media.rawg.io/media/games/ab/" << games + "ab/";
        // clang-format on
    }
    void cropsImageUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, crop);
        QCOMPARE(cropRawgImageUrl(url), crop);
    }

    // Compares the written bytes because a QJsonObject sorts its keys and would hide the order:
    // "background_image" would come before "name".
    void writesRecordsInTheirOrder()
    {
        const RawgGame game = RawgGame::fromJson(rawgResults().at(1).toObject());
        QCOMPARE(game.toOrderedJson().toJsonText(),
                 QByteArray("{\"name\":\"Portal\",\"id\":2,\"background_image\":null}"));
        const RawgGamesPage read = RawgGamesPage::fromJson(page(QJsonArray{}));
        const QByteArray text = read.toOrderedJson().toJsonText();
        QVERIFY2(text.startsWith("{\"count\":40,\"next\":\"https://api.rawg.io/api/games?page=2\",\"previous\":null,"
                                 "\"results\":[],\"seo_title\":\"t\""),
                 text.constData());
        QVERIFY(text.endsWith("\"description\":\"desc\",\"nofollow_collections\":[\"stores\"]}"));
    }
};

QTEST_GUILESS_MAIN(TestRawgService)
#include "test_rawg_service.moc"
