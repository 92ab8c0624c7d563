/*
 * Drives the friendship service against a scripted REST server and checks the request it sends,
 * the value it hands back and how it fails. A table maps each operation name to a coroutine that
 * calls the service with fixed arguments and turns the answer into JSON. The reply rows and the
 * style table refer to operations by those names, so a renamed entry must change in all of them.
 * One fixture serves the whole class: it starts once and is reset before each test function and
 * data row.
 */
#include "models/model_test_support.h"
#include "services/friendship_service.h"
#include "services/service_test_kit.h"

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

struct FriendshipFixture : kit::RestFixture {
    // The base class is built before this member, so storage already exists when the service
    // receives it.
    FriendshipService service{storage};
};

using Op = kit::Operation<FriendshipFixture>;

const std::map<QString, Op> &operations()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The lambdas capture nothing and reach the service through the fixture, which must
    // outlive the task they return.
    static const std::map<QString, Op> table{
        {"getFriendshipWithUser",
         [](FriendshipFixture &f) -> QCoro::Task<QJsonValue> {
             // The id holds a space, an ampersand and an equals sign. It must arrive as
             // user=u%202%26x%3D1, one parameter and not a second one called x.
             co_return kit::toJsonValue(co_await f.service.getFriendshipWithUser(QStringLiteral("u 2&x=1")));
         }},
        {"getFriendships",
         [](FriendshipFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getFriendships(3));
         }},
        {"getFriendshipById",
         [](FriendshipFixture &f) -> QCoro::Task<QJsonValue> {
             co_return kit::toJsonValue(co_await f.service.getFriendshipById(QStringLiteral("f+1")));
         }},
        {"getFriendshipsByIds",
         [](FriendshipFixture &f) -> QCoro::Task<QJsonValue> {
             const QStringList ids{QStringLiteral("f1"), QStringLiteral("f2")};
             co_return kit::toJsonValue(co_await f.service.getFriendshipsByIds(ids));
         }},
    };
    return table;
}

const QList<std::pair<QString, StyleCase>> &styleTable()
{
    using L = AppLogger::Level;
    static const QList<std::pair<QString, StyleCase>> table{
        {"getFriendshipWithUser", {Style::wrap}},
        {"getFriendships",
         {Style::logAndPass, true, false, "FriendshipService: reading friendships failed", L::warning}},
        {"getFriendshipById",
         {Style::logAndPass, true, false, "FriendshipService: reading a friendship failed", L::warning}},
        {"getFriendshipsByIds",
         {Style::logAndPass, true, false, "FriendshipService: reading friendships by id failed", L::warning}},
    };
    return table;
}

QJsonObject written()
{
    // The expected value goes through the model's reader and writer, because the service's answer
    // is compared in the form the model writes, not in the form of the fixture.
    return Friendship::fromJson(fixtures::friendship()).toJson();
}

} // namespace

class TestFriendshipService : public QObject
{
    Q_OBJECT

private:
    FriendshipFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsEachOperationAndReadsItsReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("result");
        // Undefined is not JSON null: it marks the GET rows, which have no body to expect.
        const QJsonValue none(QJsonValue::Undefined);
        const QJsonArray list{fixtures::friendship()};
        // clang-format off
        QTest::newRow("getFriendshipWithUser") << "getFriendshipWithUser" << ScriptedReply::json(fixtures::friendship())
                                               << QByteArray("GET") << "/api/friendship/with" << "user=u%202%26x%3D1"
                                               << none << QJsonValue(written());
        QTest::newRow("getFriendships") << "getFriendships" << ScriptedReply::json(list) << QByteArray("GET")
                                        << "/api/friendship/all" << "page=3" << none << QJsonValue(QJsonArray{written()});
        QTest::newRow("getFriendshipById") << "getFriendshipById" << ScriptedReply::json(fixtures::friendship())
                                           << QByteArray("GET") << "/api/friendship/get" << "id=f%2B1" << none
                                           << QJsonValue(written());
        QTest::newRow("getFriendshipsByIds") << "getFriendshipsByIds" << ScriptedReply::json(list) << QByteArray("POST")
                                             << "/api/friendship/friendships-by-ids" << ""
                                             << QJsonValue(QJsonObject{{"ids", QJsonArray{"f1", "f2"}}})
                                             << QJsonValue(QJsonArray{written()});
        // clang-format on
    }
    // The flags agree with the columns declared above: there is a query column but no
    // authorization column.
    void sendsEachOperationAndReadsItsReply() { kit::runOperationRow(m_f, operations(), {true, false}); }

    void failsInItsStyle_data() { kit::addStyleRows<FriendshipFixture>(styleTable()); }
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable()); }

    void prefixFollowsTheConfiguration()
    {
        QCOMPARE(friendshipBaseUrl(), m_f.apiBase() + QStringLiteral("/friendship"));
        // The value changes while the program runs, and the next call must already give the new
        // prefix, so the base URL cannot be worked out once and kept.
        AppConfig::setValues({{QStringLiteral("API_URL"), QStringLiteral("https://other.test/v2")}});
        QCOMPARE(friendshipBaseUrl(), QStringLiteral("https://other.test/v2/friendship"));
    }

    void emptyListReadsEmpty()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{}));
        QCOMPARE(kit::capture(operations().at("getFriendships")(m_f)).result, QJsonValue(QJsonArray{}));
    }
};

QTEST_GUILESS_MAIN(TestFriendshipService)
#include "test_friendship_service.moc"
