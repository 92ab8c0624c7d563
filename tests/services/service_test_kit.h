#pragma once

// Shared fixture of the REST service tests: a fake backend, an in-memory
// secure store, captured logs, and the check of an operation's failure style.

#include "models/json_read.h"
#include "models/model_error.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/secure_storage.h"
#include "services/http_client.h"
#include "services/http_log.h"
#include "services/service_error.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

namespace kit {

inline const QString storedToken = QStringLiteral("stored-token-1");
inline const QString rawgKey = QStringLiteral("rawg-test-key");

// Records the order of writes, which sign-in relies on.
class MemorySecureStore final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        writes << key;
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> deleteKey(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<> deleteAll() override
    {
        values.clear();
        co_return;
    }

    QHash<QString, QString> values;
    QStringList writes;
};

// Lines written to a logger while the capture lives.
class LogCapture
{
public:
    explicit LogCapture(AppLogger &logger = appLog())
        : m_logger(logger)
        , m_id(logger.addObserver([this](const AppLogger::Record &record) { records.append(record); }))
    {
    }
    ~LogCapture() { m_logger.removeObserver(m_id); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    bool contains(const QString &text, std::optional<AppLogger::Level> level = std::nullopt) const
    {
        for (const auto &record : records)
            if ((!level || record.level == *level) && (record.message + record.exception).contains(text))
                return true;
        return false;
    }
    QString all() const
    {
        QStringList lines;
        for (const auto &record : records)
            lines << record.message + record.exception;
        return lines.join(u'\n');
    }

    QList<AppLogger::Record> records;

private:
    AppLogger &m_logger;
    int m_id;
};

// What an operation did: its result as JSON, or what it threw.
struct Outcome {
    bool failed = false;
    QString errorClass;
    QString message;
    std::optional<HttpError> http; // thrown, or carried by a ServiceFailure
    QJsonObject map; // of an ErrorMapError
    QJsonValue result;
};

inline Outcome capture(QCoro::Task<QJsonValue> task)
{
    Outcome outcome;
    auto fail = [&outcome](const char *name, const std::exception &error) {
        outcome.failed = true;
        outcome.errorClass = QLatin1String(name);
        outcome.message = QString::fromUtf8(error.what());
    };
    try {
        outcome.result = testkit::awaitTask(std::move(task));
    } catch (const ErrorMapError &error) {
        fail("ErrorMapError", error);
        outcome.map = error.map();
    } catch (const ServiceFailure &error) {
        fail("ServiceFailure", error);
        if (error.httpCause())
            outcome.http = *error.httpCause();
    } catch (const ServiceArgumentError &error) {
        fail("ServiceArgumentError", error);
    } catch (const HttpError &error) {
        fail("HttpError", error);
        outcome.http = error;
    } catch (const ServiceError &error) {
        fail("ServiceError", error);
    } catch (const ModelTypeError &error) {
        fail("ModelTypeError", error);
    } catch (const ModelError &error) {
        fail("ModelError", error);
    } catch (const ConfigError &error) {
        fail("ConfigError", error);
    } catch (const std::exception &error) {
        fail("std::exception", error);
    }
    return outcome;
}

// JSON forms of results, so that every operation can be compared alike.
template<typename T>
QJsonValue toJsonValue(const T &model)
{
    return model.toJson();
}
template<typename T>
QJsonValue toJsonValue(const QList<T> &models)
{
    QJsonArray array;
    for (const T &model : models)
        array.append(model.toJson());
    return array;
}
template<typename T>
QJsonValue toJsonValue(const ReadableList<T> &models)
{
    return toJsonValue(static_cast<const QList<T> &>(models));
}
inline QJsonValue toJsonValue(const QJsonValue &value)
{
    return value;
}
inline QJsonValue toJsonValue(const QJsonObject &value)
{
    return value;
}
inline QJsonValue toJsonValue(const QString &value)
{
    return value;
}
inline QJsonValue toJsonValue(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue parse(const char *text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().first();
}

// The ways a call can fail, each tried against every operation.
enum class Scenario { clientError, serverError, nonJson, dropped, missingConfig };

inline const QList<std::pair<Scenario, const char *>> scenarios = {
    {Scenario::clientError, "4xx with message"},
    {Scenario::serverError, "5xx"},
    {Scenario::nonJson, "non-JSON body"},
    {Scenario::dropped, "dropped connection"},
    {Scenario::missingConfig, "missing config key"},
};

inline ScriptedReply scenarioReply(Scenario scenario)
{
    switch (scenario) {
    case Scenario::clientError: return ScriptedReply::json(QJsonObject{{"message", "SERVER_MESSAGE"}}, 409);
    case Scenario::serverError: return ScriptedReply::json(QJsonObject{{"message", "SERVER_DOWN"}}, 500);
    case Scenario::nonJson: return ScriptedReply::text("<html>oops</html>", 200, "text/html");
    case Scenario::dropped:
    case Scenario::missingConfig: return ScriptedReply::dropped();
    }
    return ScriptedReply::dropped();
}

// How an operation hands failures to its caller.
enum class Style {
    pass, // the failure unchanged
    logAndPass, // unchanged, after a log line
    wrap, // ServiceFailure carrying it
    wrapFetch, // as wrap, but the configuration is read (and fails) before the fetch
    argumentError, // ServiceArgumentError with its text
    answerMap, // {"error": true, "message": reply's message or NETWORK_ERROR}
    errorAnswer, // {"error": true, "message": "NETWORK_ERROR"}
    networkAnswer, // {"message": "NETWORK_ERROR", "error": "Network error"}
    thrownMap, // ErrorMapError: the reply map, else {"message": "NETWORK_ERROR"}
    thrownErrorMap, // ErrorMapError {"error": true, "message": "NETWORK_ERROR"}
    thrownNetworkMap, // ErrorMapError {"message": "NETWORK_ERROR", "error": "Network error"}
    noKey, // no value
    replyMessage, // ServiceFailure with the reply's "message"; no reply: unchanged
};

struct StyleCase {
    Style style = Style::pass;
    bool decodes = true; // the result is read as a model or map (a text body fails)
    bool userClient = false; // failures with a reply read "Backend Error [...]"
    QString logText; // a line each failure writes, empty for none
    AppLogger::Level logLevel = AppLogger::Level::warning;
};

inline const QString nonJsonText = QStringLiteral("<html>oops</html>");

inline QJsonObject answer(const char *message)
{
    return QJsonObject{{"error", true}, {"message", message}};
}
inline QJsonObject networkMap()
{
    return QJsonObject{{"message", "NETWORK_ERROR"}, {"error", "Network error"}};
}

inline bool isHttpFailure(Scenario scenario)
{
    return scenario == Scenario::clientError || scenario == Scenario::serverError;
}

inline int scenarioStatus(Scenario scenario)
{
    return scenario == Scenario::clientError ? 409 : 500;
}

// Checks that the outcome of one scenario matches the style. QTest macros
// return from here; callers look at QTest::currentTestFailed() after.
inline void checkPassed(const StyleCase &style, Scenario scenario, const Outcome &outcome)
{
    switch (scenario) {
    case Scenario::clientError:
    case Scenario::serverError: {
        QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
        QVERIFY(outcome.http);
        QCOMPARE(outcome.http->kind(), HttpFailureKind::badResponse);
        QCOMPARE(outcome.http->statusCode(), scenarioStatus(scenario));
        const QString body = scenario == Scenario::clientError ? QStringLiteral("{\"message\":\"SERVER_MESSAGE\"}")
                                                               : QStringLiteral("{\"message\":\"SERVER_DOWN\"}");
        if (style.userClient)
            QCOMPARE(outcome.message, QStringLiteral("Backend Error [%1]: ").arg(scenarioStatus(scenario)) + body);
        else
            QVERIFY2(outcome.message.startsWith(QStringLiteral("HttpClient: ")), qPrintable(outcome.message));
        return;
    }
    case Scenario::nonJson:
        if (style.decodes) {
            QCOMPARE(outcome.errorClass, QStringLiteral("ModelTypeError"));
        } else {
            QVERIFY2(!outcome.failed, qPrintable(outcome.message));
            QCOMPARE(outcome.result, QJsonValue(nonJsonText));
        }
        return;
    case Scenario::dropped:
        QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
        QCOMPARE(outcome.http->kind(), HttpFailureKind::connectionError);
        QVERIFY(!outcome.http->response());
        return;
    case Scenario::missingConfig: QCOMPARE(outcome.errorClass, QStringLiteral("ConfigError")); return;
    }
}

inline void checkWrapped(const StyleCase &style, Scenario scenario, const Outcome &outcome)
{
    if (scenario == Scenario::nonJson && !style.decodes) {
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result, QJsonValue(nonJsonText));
        return;
    }
    if (scenario == Scenario::missingConfig && style.style == Style::wrapFetch) {
        QCOMPARE(outcome.errorClass, QStringLiteral("ConfigError"));
        return;
    }
    const bool argument = style.style == Style::argumentError;
    QCOMPARE(outcome.errorClass, argument ? QStringLiteral("ServiceArgumentError") : QStringLiteral("ServiceFailure"));
    switch (scenario) {
    case Scenario::clientError:
    case Scenario::serverError:
        QVERIFY2(outcome.message.contains(QStringLiteral("status %1").arg(scenarioStatus(scenario))),
                 qPrintable(outcome.message));
        if (!argument) {
            QVERIFY(outcome.http);
            QCOMPARE(outcome.http->statusCode(), scenarioStatus(scenario));
        }
        return;
    case Scenario::nonJson:
        QVERIFY2(outcome.message.contains(QStringLiteral("expected a JSON")), qPrintable(outcome.message));
        return;
    case Scenario::dropped:
        QVERIFY2(outcome.message.contains(QStringLiteral("RemoteHostClosedError")), qPrintable(outcome.message));
        if (!argument) {
            QVERIFY(outcome.http);
            QCOMPARE(outcome.http->kind(), HttpFailureKind::connectionError);
        }
        return;
    case Scenario::missingConfig:
        QVERIFY2(outcome.message.contains(QStringLiteral("has no key")), qPrintable(outcome.message));
        return;
    }
}

inline void checkStyle(const StyleCase &style, Scenario scenario, const Outcome &outcome)
{
    const QString serverMessage
        = scenario == Scenario::clientError ? QStringLiteral("SERVER_MESSAGE") : QStringLiteral("SERVER_DOWN");
    switch (style.style) {
    case Style::pass:
    case Style::logAndPass: checkPassed(style, scenario, outcome); return;
    case Style::wrap:
    case Style::wrapFetch:
    case Style::argumentError: checkWrapped(style, scenario, outcome); return;
    case Style::answerMap:
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result,
                 (QJsonValue(isHttpFailure(scenario) ? QJsonObject{{"error", true}, {"message", serverMessage}}
                                                     : answer("NETWORK_ERROR"))));
        return;
    case Style::errorAnswer:
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result, QJsonValue(answer("NETWORK_ERROR")));
        return;
    case Style::networkAnswer:
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        if (scenario == Scenario::nonJson && !style.decodes)
            QCOMPARE(outcome.result, QJsonValue(nonJsonText));
        else
            QCOMPARE(outcome.result, QJsonValue(networkMap()));
        return;
    case Style::thrownMap:
        QCOMPARE(outcome.errorClass, QStringLiteral("ErrorMapError"));
        QCOMPARE(outcome.map,
                 (isHttpFailure(scenario) ? QJsonObject{{"message", serverMessage}}
                                          : QJsonObject{{"message", "NETWORK_ERROR"}}));
        return;
    case Style::thrownErrorMap:
        QCOMPARE(outcome.errorClass, QStringLiteral("ErrorMapError"));
        QCOMPARE(outcome.map, answer("NETWORK_ERROR"));
        return;
    case Style::thrownNetworkMap:
        QCOMPARE(outcome.errorClass, QStringLiteral("ErrorMapError"));
        QCOMPARE(outcome.map, networkMap());
        return;
    case Style::noKey:
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        QCOMPARE(outcome.result, QJsonValue(QJsonValue::Null));
        return;
    case Style::replyMessage:
        if (isHttpFailure(scenario)) {
            QCOMPARE(outcome.errorClass, QStringLiteral("ServiceFailure"));
            QCOMPARE(outcome.message, serverMessage);
        } else if (scenario == Scenario::nonJson) {
            QCOMPARE(outcome.errorClass, QStringLiteral("ModelTypeError"));
        } else if (scenario == Scenario::dropped) {
            QCOMPARE(outcome.errorClass, QStringLiteral("HttpError"));
            QCOMPARE(outcome.http->kind(), HttpFailureKind::connectionError);
        } else {
            QCOMPARE(outcome.errorClass, QStringLiteral("ConfigError"));
        }
        return;
    }
}

// One operation of a service under test, its result given as JSON.
template<typename Fixture>
using Operation = std::function<QCoro::Task<QJsonValue>(Fixture &)>;

// The backend and the secure store every service test starts from.
class RestFixture
{
public:
    RestFixture()
        : storage(std::make_shared<MemorySecureStore>())
    {
    }

    bool start() { return server.start(); }

    // API_URL carries a base path, which must survive the joining.
    QString apiBase() const { return server.url(QStringLiteral("/api")); }

    void reset()
    {
        server.clear();
        storage->values = {{QStringLiteral("token"), storedToken}};
        storage->writes.clear();
        AppConfig::setValues({{QStringLiteral("API_URL"), apiBase()}, {QStringLiteral("RAWG_API_KEY"), rawgKey}});
    }

    void dropConfigKey(const QString &key)
    {
        QHash<QString, QString> values{{QStringLiteral("API_URL"), apiBase()},
                                       {QStringLiteral("RAWG_API_KEY"), rawgKey}};
        values.remove(key);
        AppConfig::setValues(values);
    }

    FakeRestServer server;
    std::shared_ptr<MemorySecureStore> storage;
};

// Runs the scenario against the operation and checks its style, the log line
// and that a missing configuration key sends nothing.
template<typename Fixture>
void runStyleCase(Fixture &fixture, const Operation<Fixture> &operation, const StyleCase &style, Scenario scenario,
                  const QString &configKey = QStringLiteral("API_URL"))
{
    fixture.reset();
    if (scenario == Scenario::missingConfig)
        fixture.dropConfigKey(configKey);
    fixture.server.replyAlways(scenarioReply(scenario));
    LogCapture log;
    const Outcome outcome = capture(operation(fixture));
    checkStyle(style, scenario, outcome);
    if (QTest::currentTestFailed())
        return;
    if (scenario == Scenario::missingConfig)
        QVERIFY2(fixture.server.requests().isEmpty(), "a request went out without its configuration");
    else
        QVERIFY(!fixture.server.requests().isEmpty());
    const bool failedHere = outcome.failed || style.style == Style::answerMap || style.style == Style::errorAnswer
        || style.style == Style::networkAnswer || style.style == Style::noKey;
    const bool quietSuccess = scenario == Scenario::nonJson && !style.decodes;
    if (!style.logText.isEmpty() && failedHere && !quietSuccess)
        QVERIFY2(log.contains(style.logText, style.logLevel), qPrintable(log.all()));
}

} // namespace kit

namespace kit {

inline const QByteArray storedBearer = "Bearer " + storedToken.toUtf8();
// Stands for a multipart/form-data body in request tables.
inline const QString multipartBody = QStringLiteral("<multipart>");

// The value of one text part of a multipart body, or of the file part's content.
inline QByteArray multipartValue(const QByteArray &body, const QByteArray &name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = body.indexOf("\r\n\r\n", at);
    const qsizetype end = body.indexOf("\r\n--", start);
    return start < 0 || end < 0 ? QByteArray() : body.mid(start + 4, end - start - 4);
}

// The header lines of one part, up to its body.
inline QByteArray multipartHead(const QByteArray &body, const QByteArray &name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return {};
    // From the part's boundary line: its headers come in any order.
    const qsizetype boundary = body.lastIndexOf("\r\n--", at);
    const qsizetype start = boundary < 0 ? 0 : boundary + 2;
    return body.mid(start, body.indexOf("\r\n\r\n", at) - start);
}

// Checks what reached the backend. authorization empty: the header must be
// absent. body undefined: no body.
inline void checkRecorded(const RecordedRequest &seen, const QByteArray &method, const QString &path,
                          const QString &query, const QByteArray &authorization, const QJsonValue &body)
{
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.path, path);
    QCOMPARE(seen.query, query);
    QCOMPARE(seen.hasQuery, !query.isEmpty());
    if (authorization.isEmpty())
        QVERIFY2(!seen.hasHeader("Authorization"), seen.header("Authorization").constData());
    else
        QCOMPARE(seen.header("Authorization"), authorization);
    if (body.isUndefined()) {
        QVERIFY2(seen.body.isEmpty(), seen.body.constData());
    } else if (body == QJsonValue(multipartBody)) {
        QVERIFY2(seen.header("Content-Type").startsWith("multipart/form-data; boundary="),
                 seen.header("Content-Type").constData());
    } else {
        QCOMPARE(seen.json(), body);
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
    }
}

// Adds one row per operation and scenario to a failure-style table.
template<typename Fixture>
void addStyleRows(const QList<std::pair<QString, StyleCase>> &table)
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("scenario");
    for (const auto &[operation, style] : table)
        for (const auto &[scenario, name] : scenarios)
            QTest::newRow(qPrintable(operation + QStringLiteral(" / ") + QLatin1String(name)))
                << operation << int(scenario);
}

// The style a failure table gives an operation.
inline const StyleCase &styleOf(const QList<std::pair<QString, StyleCase>> &table, const QString &operation)
{
    const auto row
        = std::find_if(table.cbegin(), table.cend(), [&](const auto &entry) { return entry.first == operation; });
    return row->second;
}

// The body of a failure-style test over addStyleRows' columns.
template<typename Fixture>
void runStyleRow(Fixture &fixture, const std::map<QString, Operation<Fixture>> &operations,
                 const QList<std::pair<QString, StyleCase>> &table,
                 const QString &configKey = QStringLiteral("API_URL"))
{
    QFETCH(QString, operation);
    QFETCH(int, scenario);
    runStyleCase(fixture, operations.at(operation), styleOf(table, operation), Scenario(scenario), configKey);
}

template<typename T>
T fetched(const char *column)
{
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

// Which request columns an operation table has; without them the query is empty and the
// stored bearer is expected.
struct RequestColumns {
    bool query = true;
    bool authorization = true;
};

// The body of an operation test over the columns operation, reply, method, path, [query],
// [authorization], body and result: one request as the row says, and the result it gives.
template<typename Fixture>
void runOperationRow(Fixture &fixture, const std::map<QString, Operation<Fixture>> &operations,
                     RequestColumns columns = {})
{
    QFETCH(QString, operation);
    QFETCH(ScriptedReply, reply);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonValue, body);
    QFETCH(QJsonValue, result);
    const QString query = columns.query ? fetched<QString>("query") : QString();
    const QByteArray authorization = columns.authorization ? fetched<QByteArray>("authorization") : storedBearer;
    fixture.server.enqueue(reply);
    const Outcome outcome = capture(operations.at(operation)(fixture));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    QCOMPARE(fixture.server.requests().size(), 1);
    checkRecorded(fixture.server.lastRequest(), method, path, query, authorization, body);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(outcome.result, result);
}

} // namespace kit
