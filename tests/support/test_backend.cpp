/*
 * Runs the Node.js server as a child process and drives it over HTTP. start() launches it and
 * reads the port and the control token from its stdout; stop() ends it and clears both, so a call
 * before start() or after stop() throws. Requests go through call(), which waits in a nested event
 * loop for the answer: control() signs them with the token of this run, rest() with a session
 * token. The other methods pack their arguments into a JSON body and pick what they need out of
 * the answer.
 */
#include "support/test_backend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace {

// Used twice in start(), for the launch and then afresh for the two lines on stdout, so start()
// can wait about 40 s in all.
constexpr int startTimeoutMs = 20000;
constexpr int controlTimeoutMs = 15000;

// The coroutine suspends, so it takes the request, method and body by value to own them until it
// resumes. Only nam is a reference and must outlive the call.
QCoro::Task<QJsonObject> controlCall(QNetworkAccessManager &nam, QNetworkRequest request, QByteArray method,
                                     QByteArray body)
{
    // The caller owns the reply; the unique_ptr deletes it on the throwing paths too.
    std::unique_ptr<QNetworkReply> reply(co_await nam.sendCustomRequest(request, method, body));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    // Qt reports HTTP errors as reply errors as well, so status 0 is what marks a request that got
    // no answer. A 404 has both an error and a status; it passes here and is thrown below with the
    // backend's own text.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw std::runtime_error("TestBackend: " + method.toStdString() + " " + request.url().path().toStdString()
                                 + " failed: " + reply->errorString().toStdString());
    if (status >= 400)
        throw std::runtime_error("TestBackend: " + method.toStdString() + " " + request.url().path().toStdString()
                                 + " answered " + std::to_string(status) + ": " + data.toStdString());
    // An empty body, or one that is not a JSON object, gives an empty object, so lookups in it
    // yield empty strings, 0 or false rather than an error.
    co_return QJsonDocument::fromJson(data).object();
}

} // namespace

TestBackend::~TestBackend()
{
    stop();
}

// Each failure sets m_error and returns false with no process left. Success does not clear
// m_error, so errorString() only has a meaning after false.
bool TestBackend::start(const Options &options)
{
    stop();
    const QString dir = qEnvironmentVariable("TERVALIN_BACKEND_DIR");
    // QDir takes an empty path as the current directory, so without the isEmpty() test an unset
    // variable could match a server.js that happens to be there.
    if (dir.isEmpty() || !QFileInfo::exists(QDir(dir).filePath(QStringLiteral("server.js")))) {
        m_error = QStringLiteral("TERVALIN_BACKEND_DIR does not name the backend folder");
        return false;
    }
    if (!QFileInfo::exists(QDir(dir).filePath(QStringLiteral("node_modules/socket.io")))) {
        m_error = QStringLiteral("backend has no node_modules: run scripts/install-deps.sh");
        return false;
    }
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        m_error = QStringLiteral("node is not on PATH");
        return false;
    }

    // Port 0 lets the system pick a free port, which is why the real one has to be read back from
    // stdout. The child's stdin is a pipe that closes when the test process dies, even in a crash
    // that skips the destructor; the stdin flag asks the server to exit then.
    QStringList args{QStringLiteral("server.js"),
                     QStringLiteral("--control"),
                     QStringLiteral("--db"),
                     QStringLiteral(":memory:"),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--exit-on-stdin-close"),
                     QStringLiteral("--ping-interval"),
                     QString::number(options.pingInterval),
                     QStringLiteral("--ping-timeout"),
                     QString::number(options.pingTimeout),
                     QStringLiteral("--max-payload"),
                     QString::number(options.maxPayload),
                     QStringLiteral("--keep-alive-ms"),
                     QString::number(options.keepAliveMs),
                     QStringLiteral("--headers-timeout-ms"),
                     QString::number(options.headersTimeoutMs)};
    for (const QString &token : options.tokens)
        args << QStringLiteral("--token") << token;

    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(dir);
    // The server's stderr goes straight to the test's own, which leaves stdout to the port and
    // token lines read below.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(node, args);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        // Read the error before stop(), which destroys the process.
        m_error = QStringLiteral("node did not start: ") + m_process->errorString();
        stop();
        return false;
    }
    // The first line on stdout is the port, the second the control API's token.
    QDeadlineTimer deadline(startTimeoutMs);
    // Both lines share one deadline. A line already buffered is returned even if the process has
    // ended since, because canReadLine() is asked first.
    const auto readLine = [&]() -> std::optional<QByteArray> {
        while (!m_process->canReadLine()) {
            if (deadline.hasExpired() || m_process->state() != QProcess::Running)
                return std::nullopt;
            // This can return with half a line, hence the loop. The floor of 1 ms covers a
            // deadline that runs out between the check above and here.
            m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return m_process->readLine().trimmed();
    };
    const std::optional<QByteArray> portLine = readLine();
    const std::optional<QByteArray> tokenLine = portLine ? readLine() : std::nullopt;
    // Also covers a missing port line, since the token is not read then. An empty token is refused
    // because call() would leave the header out.
    if (!tokenLine || tokenLine->isEmpty()) {
        m_error = QStringLiteral("the backend did not report its port and control token");
        stop();
        return false;
    }
    bool ok = false;
    const uint port = QString::fromUtf8(*portLine).toUInt(&ok);
    // Without the range check 70000 would be cut to 16 bits and become port 4464.
    if (!ok || port == 0 || port > 65535) {
        m_error = QStringLiteral("the backend reported no valid port");
        stop();
        return false;
    }
    m_port = quint16(port);
    m_controlToken = *tokenLine;
    return true;
}

// Does nothing without a process. Otherwise it asks the server to end, kills it after 5 s and
// waits up to 5 s more, so that the process is gone before its object is destroyed.
void TestBackend::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    m_port = 0;
    m_controlToken.clear();
}

QString TestBackend::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QJsonObject TestBackend::control(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    return call(method, QStringLiteral("/_control") + path, body, "X-Tervalin-Control", m_controlToken);
}

QJsonObject TestBackend::rest(const QByteArray &method, const QString &path, const QJsonObject &body,
                              const QString &token)
{
    // Without a session token the value is empty, and call() then sends no Authorization header.
    return call(method, path, body, "Authorization", token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
}

QJsonObject TestBackend::call(const QByteArray &method, const QString &path, const QJsonObject &body,
                              const QByteArray &header, const QByteArray &value)
{
    if (!m_process || m_port == 0)
        throw std::runtime_error("TestBackend: not started");
    QNetworkRequest request(QUrl(url(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!value.isEmpty())
        request.setRawHeader(header, value);
    // A stalled request is aborted after this time and ends as an exception, so a test does not
    // hang. An emitEvent() that waits for an acknowledgement is bound by it too.
    request.setTransferTimeout(controlTimeoutMs);
    // A GET drops the body argument; other methods send at least "{}".
    const QByteArray data = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Timers and slots of the test, its client's sockets included, run during this wait, so state
    // can change across any control call. Exceptions of the coroutine come out here.
    return QCoro::waitFor(controlCall(m_nam, request, method, data));
}

TestBackend::User TestBackend::createUser(const QString &username, const QJsonObject &fields)
{
    QJsonObject body = fields;
    // Inserted after the copy, so the argument wins over a "username" in fields.
    body.insert(QStringLiteral("username"), username);
    const QJsonObject answer = control("POST", QStringLiteral("/users"), body);
    const QJsonObject profile = answer.value(QLatin1String("user")).toObject();
    return User{profile.value(QLatin1String("_id")).toString(), username,
                answer.value(QLatin1String("password")).toString(), profile};
}

QString TestBackend::signIn(const QString &username, const QString &password)
{
    const QJsonObject answer = rest("POST", QStringLiteral("/auth/sign-in"),
                                    {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    return answer.value(QLatin1String("token")).toString();
}

QJsonObject TestBackend::befriend(const QString &userId, const QString &otherId)
{
    return control("POST", QStringLiteral("/friendships"), {{QStringLiteral("users"), QJsonArray{userId, otherId}}})
        .value(QLatin1String("friendship"))
        .toObject();
}

QJsonObject TestBackend::createMatch(const QJsonObject &fields)
{
    return control("POST", QStringLiteral("/matches"), fields).value(QLatin1String("match")).toObject();
}

QJsonObject TestBackend::setMatchStatus(const QString &matchId, const QString &status)
{
    return control("POST", QStringLiteral("/matches/%1/status").arg(matchId), {{QStringLiteral("status"), status}})
        .value(QLatin1String("match"))
        .toObject();
}

QJsonArray TestBackend::createNotifications(const QJsonObject &fields)
{
    return control("POST", QStringLiteral("/notifications"), fields).value(QLatin1String("notifications")).toArray();
}

QJsonObject TestBackend::record()
{
    // Each call fetches the record anew. handshakes(), connections() and events() therefore make
    // one request each, and two of them may show different moments.
    return control("GET", QStringLiteral("/record"));
}

QJsonArray TestBackend::events(const QString &name)
{
    QJsonArray result;
    for (const QJsonValue &event : events()) {
        if (event.toObject().value(QLatin1String("event")).toString() == name)
            result.append(event);
    }
    return result;
}

int TestBackend::liveConnections()
{
    int live = 0;
    // Entries without a true "connected" add nothing: three connections of which one has dropped
    // give 2.
    for (const QJsonValue &connection : connections())
        live += connection.toObject().value(QLatin1String("connected")).toBool() ? 1 : 0;
    return live;
}

void TestBackend::reset()
{
    control("POST", QStringLiteral("/reset"));
}

QJsonObject TestBackend::emitEvent(const QString &event, const QJsonArray &args, bool ack, const QString &socket)
{
    QJsonObject body{{QStringLiteral("event"), event}, {QStringLiteral("args"), args}, {QStringLiteral("ack"), ack}};
    if (!socket.isEmpty())
        body.insert(QStringLiteral("socket"), socket);
    return control("POST", QStringLiteral("/emit"), body);
}

void TestBackend::emitRepeated(const QString &event, const QJsonArray &args, int count)
{
    // One request carries the count, so no HTTP round trip comes between the repeated events.
    control("POST", QStringLiteral("/emit"),
            {{QStringLiteral("event"), event}, {QStringLiteral("args"), args}, {QStringLiteral("repeat"), count}});
}

void TestBackend::setAckRule(const QString &event, bool ack, const QJsonArray &args, int delayMs)
{
    control("POST", QStringLiteral("/ack-rule"),
            {{QStringLiteral("event"), event},
             {QStringLiteral("ack"), ack},
             {QStringLiteral("args"), args},
             {QStringLiteral("delayMs"), delayMs}});
}

void TestBackend::sendRaw(const QString &frame, const QString &level, qint64 fill)
{
    QJsonObject body{{QStringLiteral("frame"), frame}, {QStringLiteral("level"), level}};
    // Zero or a negative number leaves the member out, and the frame goes as it stands.
    if (fill > 0)
        body.insert(QStringLiteral("fill"), fill);
    control("POST", QStringLiteral("/raw"), body);
}

void TestBackend::dropTransport(const QString &mode)
{
    control("POST", QStringLiteral("/drop"), {{QStringLiteral("mode"), mode}});
}

void TestBackend::disconnectClients()
{
    control("POST", QStringLiteral("/disconnect"));
}

void TestBackend::pausePings(bool paused)
{
    control("POST", QStringLiteral("/pings"), {{QStringLiteral("paused"), paused}});
}

void TestBackend::refuseConnections(bool refuse)
{
    control("POST", QStringLiteral("/refuse"), {{QStringLiteral("refuse"), refuse}});
}

void TestBackend::resetChat()
{
    control("POST", QStringLiteral("/chat/reset"));
}

void TestBackend::setConversations(const QJsonObject &conversations)
{
    // Several setters post to this same path, each with just the member it changes.
    control("POST", QStringLiteral("/chat"), {{QStringLiteral("conversations"), conversations}});
}

void TestBackend::addScriptedReader(const QString &userId, int readDelayMs)
{
    // The user id is itself the key: "u1" with no delay sends {"scriptedUsers": {"u1":
    // {"autoRead": true, "readDelayMs": 0}}}.
    const QJsonObject rule{{QStringLiteral("autoRead"), true}, {QStringLiteral("readDelayMs"), readDelayMs}};
    control("POST", QStringLiteral("/chat"), {{QStringLiteral("scriptedUsers"), QJsonObject{{userId, rule}}}});
}

int TestBackend::holdConfirmations(bool hold)
{
    const QJsonObject answer = control("POST", QStringLiteral("/chat"), {{QStringLiteral("holdConfirmations"), hold}});
    return answer.value(QLatin1String("released")).toInt();
}

void TestBackend::setSyncDelay(int ms)
{
    control("POST", QStringLiteral("/chat"), {{QStringLiteral("syncDelayMs"), ms}});
}

QJsonArray TestBackend::addMessages(const QJsonArray &messages, bool relay)
{
    const QJsonObject answer = control("POST", QStringLiteral("/chat/messages"),
                                       {{QStringLiteral("messages"), messages}, {QStringLiteral("relay"), relay}});
    return answer.value(QLatin1String("messages")).toArray();
}

QJsonArray TestBackend::backendMessages()
{
    return control("GET", QStringLiteral("/chat/messages")).value(QLatin1String("messages")).toArray();
}

void TestBackend::addSyncMatches(const QJsonArray &matches)
{
    control("POST", QStringLiteral("/chat/matches"), {{QStringLiteral("matches"), matches}});
}

void TestBackend::failRoute(const QString &path, int status, int times, const QJsonObject &reply)
{
    QJsonObject body{{QStringLiteral("path"), path}, {QStringLiteral("status"), status}};
    // Left out when not positive, which stands for every later call; status 500 with times 2 sends
    // both numbers.
    if (times > 0)
        body.insert(QStringLiteral("times"), times);
    if (!reply.isEmpty())
        body.insert(QStringLiteral("body"), reply);
    control("POST", QStringLiteral("/chat/rest-rule"), body);
}

QJsonArray TestBackend::requests(const QString &path)
{
    QJsonArray result;
    for (const QJsonValue &request : record().value(QLatin1String("requests")).toArray()) {
        // The whole path must be equal: "/match" does not find "/match/sync-from".
        if (request.toObject().value(QLatin1String("path")).toString() == path)
            result.append(request);
    }
    return result;
}
