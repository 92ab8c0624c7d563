/*
 * Checks the two game reads, one by id and one by a list of ids, against a scripted REST server.
 * Named operations are run by the shared kit, once with a good reply for each row and again for
 * the failure style listed for each name. Further tests cover a 404 and a game with an unknown
 * platform, which a single read and a list treat differently. The fixture is started once and
 * reset before each test, so queued replies belong to the test that queued them.
 */
#include "models/model_test_support.h"
#include "services/games_service.h"
#include "services/service_test_kit.h"

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

struct GamesFixture : kit::RestFixture {
    GamesService service{storage};
};

using Op = kit::Operation<GamesFixture>;

const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"getGameById",
         [](GamesFixture &f) -> QCoro::Task<QJsonValue> {
             // The slash belongs to the id, so it must leave as g%2F1 and stay inside one path
             // segment.
             co_return kit::toJsonValue(co_await f.service.getGameById(QStringLiteral("g/1")));
         }},
        {"getGamesByIds",
         [](GamesFixture &f) -> QCoro::Task<QJsonValue> {
             const QStringList ids{QStringLiteral("g1"), QStringLiteral("g2")};
             co_return kit::toJsonValue(co_await f.service.getGamesByIds(ids));
         }},
    };
    return table;
}

const QList<std::pair<QString, StyleCase>> &styleTable()
{
    static const QList<std::pair<QString, StyleCase>> table{
        {"getGameById",
         {Style::thrownErrorMap, true, false, "GamesService: reading a game failed", AppLogger::Level::warning}},
        {"getGamesByIds", {Style::pass}},
    };
    return table;
}

QJsonObject written()
{
    // Reading and writing the fixture gives the form in which the service's answer is compared.
    return Game::fromJson(fixtures::game()).toJson();
}

} // namespace

class TestGamesService : public QObject
{
    Q_OBJECT

private:
    GamesFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsEachOperationAndReadsItsReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Here the two operations differ: the read by id carries the stored bearer, while the list
        // read expects an empty value, meaning no Authorization header.
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("result");
        // clang-format off
        QTest::newRow("getGameById") << "getGameById" << ScriptedReply::json(fixtures::game()) << QByteArray("GET")
                                     << "/api/games/id/g%2F1" << kit::storedBearer << QJsonValue(QJsonValue::Undefined)
                                     << QJsonValue(written());
        QTest::newRow("getGamesByIds") << "getGamesByIds" << ScriptedReply::json(QJsonArray{fixtures::game()})
                                       << QByteArray("POST") << "/api/games/get-by-ids" << QByteArray()
                                       << QJsonValue(QJsonObject{{"ids", QJsonArray{"g1", "g2"}}})
                                       << QJsonValue(QJsonArray{written()});
        // clang-format on
    }
    void sendsEachOperationAndReadsItsReply()
    {
        // The capture has to exist before the operation runs, or the line looked for below would
        // already have gone by.
        kit::LogCapture log;
        kit::runOperationRow(m_f, operations(), {false, true});
        QFETCH(QString, operation);
        // A failed check inside the helper returns from the helper alone, so this function must
        // ask whether the row has failed before adding a check of its own.
        if (!QTest::currentTestFailed() && operation == "getGameById")
            QVERIFY(log.contains(QStringLiteral("Getting game info")));
    }

    void failsInItsStyle_data() { kit::addStyleRows<GamesFixture>(styleTable()); }
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable()); }

    void notFoundThrowsTheNetworkMapNotTheBackendMessage()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"message", "NO_GAME_FOUND"}}, 404));
        const Outcome outcome = kit::capture(operations().at("getGameById")(m_f));
        // The backend's own text, NO_GAME_FOUND, must not come through: the thrown map is the
        // general network answer.
        QCOMPARE(outcome.map, kit::answer("NETWORK_ERROR"));
    }

    // A game of a platform no one knows fails its own read; in a list it is dropped alone.
    void unknownPlatformFailsTheRead()
    {
        QJsonObject game = fixtures::game();
        // Platform 3 stands for one the model does not know. The list reply holds this game and a
        // good one, so one of two must remain.
        game.insert("platforms", QJsonArray{3});
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{game, fixtures::game()}));
        const Outcome list = kit::capture(operations().at("getGamesByIds")(m_f));
        QVERIFY2(!list.failed, qPrintable(list.message));
        QCOMPARE(list.result.toArray().size(), 1);
        // The same game sent alone has nothing to fall back on, so the read itself must fail.
        m_f.server.enqueue(ScriptedReply::json(game));
        QVERIFY(kit::capture(operations().at("getGameById")(m_f)).failed);
    }
};

QTEST_GUILESS_MAIN(TestGamesService)
#include "test_games_service.moc"
