/*
 * Checks how NotificationsService requests a page of notifications, with and without a cursor, and
 * how it treats failures and unreadable entries. Two coroutines wrap the two forms of the call and
 * return the result as JSON. Tests queue a reply on the shared fixture's server, run one of them
 * through kit::capture, then inspect the outcome, the recorded request or the log. The fixture is
 * reset before each row.
 */
#include "models/model_test_support.h"
#include "services/notifications_service.h"
#include "services/service_test_kit.h"

using kit::Outcome;

namespace {

struct NotificationsFixture : kit::RestFixture {
    NotificationsService service{storage};
};

QCoro::Task<QJsonValue> newest(NotificationsFixture &f)
{
    co_return kit::toJsonValue(co_await f.service.getNotifications());
}

// The space in the cursor shows whether it is escaped: "n 9" must be sent as n%209.
QCoro::Task<QJsonValue> olderThan(NotificationsFixture &f)
{
    co_return kit::toJsonValue(co_await f.service.getNotifications(QStringLiteral("n 9")));
}

} // namespace

class TestNotificationsService : public QObject
{
    Q_OBJECT

private:
    NotificationsFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsTheCursorOnlyWhenGiven_data()
    {
        QTest::addColumn<bool>("cursor");
        QTest::addColumn<QString>("query");
        // clang-format off
        QTest::newRow("no cursor: no query at all") << false << "";
        QTest::newRow("cursor as from") << true << "from=n%209";
        // clang-format on
    }
    void sendsTheCursorOnlyWhenGiven()
    {
        QFETCH(bool, cursor);
        QFETCH(QString, query);
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{fixtures::userNotification()}));
        // Both coroutines have the same signature, so the row's flag alone decides which request
        // is made.
        const Outcome outcome = kit::capture(cursor ? olderThan(m_f) : newest(m_f));
        // Checked first so that a failed call reports its own message instead of a confusing
        // mismatch further down.
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        kit::checkRecorded(m_f.server.lastRequest(), "GET", QStringLiteral("/api/notifications"), query,
                           kit::storedBearer, QJsonValue(QJsonValue::Undefined));
        QCOMPARE(outcome.result,
                 QJsonValue(QJsonArray{UserNotification::fromJson(fixtures::userNotification()).toJson()}));
    }

    void failsInItsStyle_data()
    {
        QTest::addColumn<int>("scenario");
        // One row per scenario, passed as an int and cast back to kit::Scenario in the test.
        for (const auto &[scenario, name] : kit::scenarios)
            QTest::newRow(name) << int(scenario);
    }
    void failsInItsStyle()
    {
        QFETCH(int, scenario);
        kit::runStyleCase<NotificationsFixture>(m_f, olderThan, kit::StyleCase{kit::Style::pass},
                                                kit::Scenario(scenario));
    }

    // One notification that cannot be read costs itself only: the rest of the page is kept.
    void anUnreadableNotificationIsDroppedAlone_data()
    {
        QTest::addColumn<QJsonValue>("bad");
        QJsonObject unknownType = fixtures::userNotification();
        // Overwrites one field of a good notification, so the type is the only reason this entry
        // can be rejected.
        unknownType.insert("type", 3);
        QTest::newRow("no object") << QJsonValue(5);
        QTest::newRow("unknown type") << QJsonValue(unknownType);
    }
    void anUnreadableNotificationIsDroppedAlone()
    {
        QFETCH(QJsonValue, bad);
        // The bad entry comes first, so the good one survives only if reading goes on after the
        // failure. It also fixes the logged position: element 0 of 2.
        m_f.server.enqueue(ScriptedReply::json(QJsonArray{bad, fixtures::userNotification()}));
        kit::LogCapture log;
        const kit::Outcome outcome = kit::capture(newest(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result.toArray().size(), 1);
        QVERIFY(log.contains(QStringLiteral("dropped element 0 of 2"), AppLogger::Level::warning));
    }
};

QTEST_GUILESS_MAIN(TestNotificationsService)
#include "test_notifications_service.moc"
