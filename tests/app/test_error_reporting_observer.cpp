/*
 * Checks how logged errors turn into error reports: what an event says about the failure, that one
 * failure is reported once however many ways it arrives, and which log lines become events at all.
 * The first check calls the observer's conversion directly. The others attach the observer to a
 * logger and watch the client behind it, in one case with two local servers, one that fails as the
 * backend and one that collects the reports. That test also installs the client as the global
 * reporter, which has to be taken out again at the end.
 */
#include "app/error_reporting_observer.h"
#include "platform/error_reporter.h"
#include "platform/error_reporting_client.h"
#include "platform/spawn.h"
#include "services/http_client.h"
#include "services/service_error.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// Builds the exception a failed backend request would leave behind, without any network. The
// address is the one the expected contexts repeat as request_url.
std::exception_ptr backendFailure(int status, const QByteArray &body)
{
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    return std::make_exception_ptr(HttpError(HttpFailureKind::badResponse, QStringLiteral("failed"), "POST",
                                             QUrl("http://127.0.0.1:1/auth/sign-up"), response));
}

// The description and the exception itself are both passed on, since the observer needs the object
// to look into a backend failure.
AppLogger::Record recordOf(const QString &message, std::exception_ptr error)
{
    return AppLogger::Record{AppLogger::Level::error, message, describeException(error), error};
}

} // namespace

class TestErrorReportingObserver : public QObject
{
    Q_OBJECT

private slots:
    // The context of a handled error, by what failed.
    void contextDescribesTheFailure_data()
    {
        QTest::addColumn<int>("status"); // 0: not a backend failure
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject request{{"response_statusCode", 400}, {"request_url", "http://127.0.0.1:1/auth/sign-up"}};
        // Adds the fields of one case to those every backend failure has. The message goes in last
        // and so wins over one in extra.
        auto with = [&request](QJsonObject extra) {
            QJsonObject all = request;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                all.insert(it.key(), it.value());
            // The test logs "Sign-up failed Bearer abc"; the token must not reach the report,
            // neither here nor in the event's message.
            all.insert("message", "Sign-up failed Bearer [REDACTED]");
            return all;
        };
        // clang-format off
        QTest::newRow("message") << 400 << QByteArray("{\"message\":\"EMAIL_IN_USE\"}")
                                 << with({{"response_data", "{\"message\":\"EMAIL_IN_USE\"}"},
                                          // clang-format on
                                          {"backend_error_message", "EMAIL_IN_USE"}});
        // clang-format off
        QTest::newRow("error only") << 400 << QByteArray("{\"error\":\"x\"}")
                                    << with({{"response_data", "{\"error\":\"x\"}"}, {"backend_error_message", "x"}});
        // A message that is present but null counts as missing, so the text comes from error: "y".
        QTest::newRow("null message falls back to error")
            << 400 << QByteArray("{\"message\":null,\"error\":\"y\"}")
            << with({{"response_data", "{\"message\":null,\"error\":\"y\"}"}, {"backend_error_message", "y"}});
        // A body that is not JSON is kept as text, and there is no backend_error_message at all,
        // not even an empty one.
        QTest::newRow("text body") << 400 << QByteArray("Bad Request") << with({{"response_data", "Bad Request"}});
        // No response means no status, address or body in the context, only the message.
        QTest::newRow("not a backend failure") << 0 << QByteArray()
                                               << QJsonObject{{"message", "Sign-up failed Bearer [REDACTED]"}};
        // clang-format on
    }

    void contextDescribesTheFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, expected);
        // Status 0 selects an ordinary exception in place of an HTTP one.
        const std::exception_ptr error
            = status ? backendFailure(status, body) : std::make_exception_ptr(std::runtime_error("disk full"));
        const ErrorEvent event = ErrorReportingObserver::eventFor(recordOf("Sign-up failed Bearer abc", error));
        QCOMPARE(event.level, "error");
        QCOMPARE(event.message, "Sign-up failed Bearer [REDACTED]");
        QCOMPARE(event.tags, (QJsonObject{{"main", "true"}}));
        // Compares the whole object, so a field too many fails the test as well as one that is
        // missing.
        QCOMPARE(event.contexts.value("main").toObject(), expected);
        QVERIFY(!event.exceptionType.isEmpty());
    }

    // One 503 passes the HTTP client (which reports server errors), a log line with its error
    // and the handler of uncaught errors, as itself and wrapped: it is one event all the same.
    void oneFailureIsOneEvent()
    {
        FakeRestServer backend;
        FakeRestServer reports;
        QVERIFY(backend.start() && reports.start());
        backend.replyAlways(ScriptedReply::text("{\"message\":\"DOWN\"}", 503, "application/json"));
        auto client = std::make_shared<ErrorReportingClient>(
            ErrorReportingClient::Options{QStringLiteral("http://key@127.0.0.1:%1/7").arg(reports.port()), "t@1"});
        // The HTTP client and the handler of uncaught errors are not given the client here; they
        // reach it through this global.
        setErrorReporter(client);
        AppLogger log;
        log.addObserver(ErrorReportingObserver(client));
        QSignalSpy delivered(client.get(), &ErrorReportingClient::delivered);

        HttpClient::Options options;
        options.reportServerErrors = true;
        HttpRequest request;
        request.url = backend.url(QStringLiteral("/user/info"));
        std::exception_ptr failure;
        try {
            testkit::awaitTask(HttpClient(options).send(request));
        } catch (...) {
            // Keeps the very exception the HTTP client threw. The steps below pass on this same
            // object, which a newly made error with equal text would not be.
            failure = std::current_exception();
        }
        QVERIFY(failure);
        log.error(QStringLiteral("Error getting user info "), failure);
        handleUncaughtError(QStringLiteral("UserProfileBloc"), failure);
        // A different exception object with the original as its cause, so comparing only the
        // outermost exception would count it as a second failure.
        const auto wrapped = std::make_exception_ptr(ServiceFailure(QStringLiteral("wrapped"), failure));
        log.error(QStringLiteral("Settings: "), wrapped);
        handleUncaughtError(QStringLiteral("SettingsPage"), wrapped);

        // Five chances to report have passed by now: the HTTP client, two log lines and two
        // uncaught errors. One delivery is expected.
        QTRY_COMPARE(delivered.size(), 1);
        // A while for a second report that should never be sent.
        QTest::qWait(200);
        QCOMPARE(reports.requests().size(), 1);
        // Another failure is an event of its own.
        log.error(QStringLiteral("other: "), std::make_exception_ptr(std::runtime_error("boom")));
        // Shows that the single report above was not due to reporting having stopped after the
        // first.
        QTRY_COMPARE(reports.requests().size(), 2);
        // The reporter is global to the process, so it is removed before the servers of this test
        // go away.
        setErrorReporter(nullptr);
    }

    // Every line becomes a breadcrumb; only errors handed over with their exception become events.
    void linesBecomeBreadcrumbsAndHandledErrorsEvents()
    {
        // With empty options there is nowhere to send to, so each event shows up as a dropped
        // signal and can be counted without a server.
        auto client = std::make_shared<ErrorReportingClient>(ErrorReportingClient::Options{});
        QSignalSpy dropped(client.get(), &ErrorReportingClient::dropped); // reporting is off: events drop
        AppLogger log;
        log.addObserver(ErrorReportingObserver(client));
        log.debug("one");
        log.warning("two Bearer tok");
        log.error("plain error line");
        log.error("handled: ", std::make_exception_ptr(std::runtime_error("boom")));
        // Counts all four lines, whatever their level and with or without an exception.
        QCOMPARE(client->breadcrumbs().size(), size_t(4));
        QCOMPARE(client->breadcrumbs()[1].level, "warning");
        QCOMPARE(client->breadcrumbs()[1].message, "two Bearer [REDACTED]");
        // The breadcrumb joins the logged text and the description of the exception: "handled: "
        // and "boom".
        QCOMPARE(client->breadcrumbs()[3].message, "handled: boom");
        QCOMPARE(client->breadcrumbs()[0].category, "main");
        // Only the fourth line came with an exception; the plain error line stays a breadcrumb.
        QCOMPARE(dropped.count(), 1);

        // A client gone before the logger is simply not fed any more.
        client.reset();
        // Nothing is compared afterwards: the test passes if logging without the client simply
        // returns.
        log.error("after: ", std::make_exception_ptr(std::runtime_error("x")));
    }
};

// Needs an event loop for the local servers but no display, hence the variant without a GUI.
QTEST_GUILESS_MAIN(TestErrorReportingObserver)
#include "test_error_reporting_observer.moc"
