/*
 * Checks the process-wide pieces of the platform layer: the service locator, the env-file
 * configuration, the logger and the spawning of coroutines. They share global state, so cleanup()
 * resets the locator and the error reporter after every slot, while slots that touch environment
 * variables, logging rules or observers undo that themselves. The parse check is driven by a table
 * of rows. The main has no GUI but still gives an event loop, which the spawn check needs for its
 * timer.
 */
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTest>

#include <qcoro/qcorotimer.h>

namespace {

struct Counter {
    int value = 0;
};

class RecordingReporter final : public ErrorReporter
{
public:
    void reportHttpFailure(int, const QByteArray &, const QUrl &) override {}
    // Keeps the context and drops the exception, so the spawn check can tell which task failed but
    // not with what message.
    void reportUncaught(const QString &context, std::exception_ptr) override { contexts << context; }
    QStringList contexts;
};

} // namespace

class TestPlatformBasics : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each slot, also when a check failed and the slot returned early, so
    // no registration reaches the next one.
    void cleanup()
    {
        serviceLocator().reset();
        setErrorReporter(nullptr);
    }

    void locatorFailsForUnregisteredType()
    {
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, serviceLocator().get<Counter>());
    }

    void locatorCreatesLazySingletonOnce()
    {
        int created = 0;
        serviceLocator().registerLazySingleton<Counter>([&created] {
            ++created;
            return std::make_shared<Counter>();
        });
        // Registering must not run the factory; the count moves from 0 to 1 at the first get().
        QCOMPARE(created, 0);
        // Writes through the returned reference: a second Counter would read 0 on the next line,
        // so the 7 shows that both calls reach one object.
        serviceLocator().get<Counter>().value = 7;
        QCOMPARE(serviceLocator().get<Counter>().value, 7);
        QCOMPARE(created, 1);
        serviceLocator().reset();
        QVERIFY(!serviceLocator().isRegistered<Counter>());
    }

    void configParsesEnvText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when the key must be missing

        // clang-format off
        QTest::newRow("plain") << QByteArray("API_URL=http://x/api\n") << "API_URL" << "http://x/api";
        // Blanks around the key and the value go, and so does the carriage return before the
        // newline.
        QTest::newRow("spaces and CRLF") << QByteArray("  API_URL = http://x \r\n") << "API_URL" << "http://x";
        QTest::newRow("quoted") << QByteArray("A=\"a b\"\n") << "A" << "a b";
        // Only the first equals sign splits the line; the one in ?x=y stays part of the value.
        QTest::newRow("value with equals") << QByteArray("DSN=https://k@h/1?x=y") << "DSN" << "https://k@h/1?x=y";
        QTest::newRow("comment skipped") << QByteArray("#A=1\n") << "A" << "<absent>";
        // Also has no newline at its end, so the last line must count without one.
        QTest::newRow("export prefix") << QByteArray("export A=1") << "A" << "1";
        QTest::newRow("empty value kept") << QByteArray("RAWG_API_KEY=") << "RAWG_API_KEY" << "";
        QTest::newRow("no equals") << QByteArray("garbage") << "garbage" << "<absent>";
        QTest::newRow("empty key") << QByteArray("=1") << "" << "<absent>";
        // The explicit length 5 is needed because the second byte is zero: without it the array
        // would end after the first byte.
        QTest::newRow("binary junk") << QByteArray("\xff\x00=\x01\n", 5) << "" << "<absent>";
        // clang-format on
    }

    void configParsesEnvText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const auto values = AppConfig::parse(text);
        if (expected == QLatin1String("<absent>"))
            QVERIFY(!values.contains(key));
        else
            QCOMPARE(values.value(key), expected);
    }

    void configMissingKeyFails()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("API_URL=http://127.0.0.1:1\n");
        file.close();
        // The closed temporary file stays on disk until the object dies, so load() can open it by
        // name; closing it first flushes the line just written.
        qputenv("TERVALIN_ENV_FILE", file.fileName().toLocal8Bit());
        // A file that lacks a key still loads; the lack shows only when value() asks for that key.
        AppConfig::load();
        QCOMPARE(AppConfig::value(configkeys::apiUrl), QStringLiteral("http://127.0.0.1:1"));
        QVERIFY_THROWS_EXCEPTION(ConfigError, AppConfig::value(configkeys::socketsUrl));
        qunsetenv("TERVALIN_ENV_FILE");
    }

    void configUnreadableAssetFails()
    {
        qputenv("TERVALIN_ENV_FILE", "/nonexistent/.env.prod");
        QVERIFY_THROWS_EXCEPTION(ConfigError, AppConfig::load());
        qunsetenv("TERVALIN_ENV_FILE");
    }

    void logObserversSeeRecordsAndSurviveThrowing()
    {
        QList<AppLogger::Record> seen;
        // Added ahead of the recording observer, so a logger that calls them in order would lose
        // the record if the exception ended the round.
        const int throwing = appLog().addObserver([](const AppLogger::Record &) { throw std::runtime_error("boom"); });
        const int id = appLog().addObserver([&seen](const AppLogger::Record &r) { seen << r; });
        appLog().error(QStringLiteral("Test: failed: "), std::runtime_error("disk full"));
        appLog().removeObserver(id);
        appLog().removeObserver(throwing);
        appLog().info(QStringLiteral("Test: not seen"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].level, AppLogger::Level::error);
        // The text of the exception goes to a field of its own and is not joined to the message.
        QCOMPARE(seen[0].message, QStringLiteral("Test: failed: "));
        QCOMPARE(seen[0].exception, QStringLiteral("disk full"));
    }

    // Lines the output's rules turn off are skipped unless an observer is there to see them:
    // the error reporter's observer keeps seeing every record.
    void aLineTheRulesTurnOffStillReachesAnObserver()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tervalin.debug=false"));
        // Holds only while no observer is attached, so it also relies on earlier slots having
        // removed theirs.
        QVERIFY(!appLog().wants(AppLogger::Level::debug));
        QVERIFY(appLog().wants(AppLogger::Level::warning));
        QList<AppLogger::Record> seen;
        const int id = appLog().addObserver([&seen](const AppLogger::Record &r) { seen << r; });
        QVERIFY(appLog().wants(AppLogger::Level::debug));
        appLog().debug(QStringLiteral("Test: seen by the observer, Bearer abc.def"));
        appLog().removeObserver(id);
        // Put back before the comparisons, as a failing one returns at once and would leave the
        // rule to later slots.
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].message, QStringLiteral("Test: seen by the observer, Bearer [REDACTED]"));
        QLoggingCategory::setFilterRules(QStringLiteral("tervalin.debug=true"));
        QVERIFY(appLog().wants(AppLogger::Level::debug));
        QLoggingCategory::setFilterRules(QString());
    }

    // Debug lines carry whole requests and replies: without a rule asking for them the
    // output starts at info.
    void theOutputStartsAtInfoByDefault()
    {
        QLoggingCategory::setFilterRules(QString());
        // Qt ranks the rules in this variable above those set in code, so the default could not be
        // seen.
        if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set");
        QVERIFY(!appLog().wants(AppLogger::Level::debug));
        QVERIFY(appLog().wants(AppLogger::Level::info));
        QVERIFY(appLog().wants(AppLogger::Level::warning));
    }

    void spawnSendsEscapedErrorsToTheReporter()
    {
        auto reporter = std::make_shared<RecordingReporter>();
        setErrorReporter(reporter);
        bool finished = false;
        // The flag is a parameter, not a capture: the lambda is a temporary that dies with this
        // statement, while the coroutine's frame keeps its parameters until the task ends.
        spawn(
            [](bool &done) -> QCoro::Task<> {
                QTimer timer;
                timer.start(5);
                co_await timer;
                done = true;
                throw std::runtime_error("late failure");
            }(finished),
            QStringLiteral("Tester"));
        QVERIFY(!finished); // the caller is not blocked by the task
        // Runs the event loop until the timer has fired. The flag is set before the throw, so once
        // the context is here the flag must be true.
        QTRY_COMPARE(reporter->contexts, QStringList{QStringLiteral("Tester")});
        QVERIFY(finished);
    }
};

QTEST_GUILESS_MAIN(TestPlatformBasics)
#include "test_platform_basics.moc"
