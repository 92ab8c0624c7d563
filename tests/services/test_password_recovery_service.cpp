/*
 * Drives the recovery email call against a scripted local server and checks both the request it
 * sends and the result it hands back. A fresh reply is queued per test, the call is awaited
 * through kit::capture, and the recorded request is compared afterwards.
 */
#include "services/password_recovery_service.h"
#include "services/service_test_kit.h"

namespace {

struct RecoveryFixture : kit::RestFixture {
    PasswordRecoveryService service;
};

// A plain function rather than a lambda, so the success test and the failure rows run the same
// call. It holds the fixture by reference, so the fixture must outlive the task.
QCoro::Task<QJsonValue> sendRecoveryEmail(RecoveryFixture &f)
{
    co_return co_await f.service.sendRecoveryEmail(QStringLiteral("ana@x.test"));
}

} // namespace

class TestPasswordRecoveryService : public QObject
{
    Q_OBJECT

private:
    RecoveryFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    void sendsTheMailAddressWithoutAToken()
    {
        const QJsonObject reply{{"ok", true}};
        m_f.server.enqueue(ScriptedReply::json(reply));
        const kit::Outcome outcome = kit::capture(sendRecoveryEmail(m_f));
        QCOMPARE(outcome.result, QJsonValue(reply));
        // The empty byte array in the bearer position says that no authorization is expected.
        kit::checkRecorded(m_f.server.lastRequest(), "POST", QStringLiteral("/api/auth/recover-password-email"),
                           QString(), QByteArray(), QJsonObject{{"email", "ana@x.test"}});
    }

    void failsInItsStyle_data()
    {
        QTest::addColumn<int>("scenario");
        for (const auto &[scenario, name] : kit::scenarios)
            QTest::newRow(name) << int(scenario);
    }
    void failsInItsStyle()
    {
        QFETCH(int, scenario);
        kit::runStyleCase<RecoveryFixture>(m_f, sendRecoveryEmail, kit::StyleCase{kit::Style::wrap, false},
                                           kit::Scenario(scenario));
    }
};

QTEST_GUILESS_MAIN(TestPasswordRecoveryService)
#include "test_password_recovery_service.moc"
