/*
 * Turns scripted replies into raw HTTP/1.1 bytes written straight to the client's socket, so a
 * test can also produce broken or endless answers. Each request that reaches handleRequest is
 * recorded first, then matched to a reply from the router, the queue or the default, in that
 * order. The chosen reply goes to answer, at once or from a timer when it has a delay, and its
 * action decides what is written. Sockets left without a full answer go into a list of guarded
 * pointers, used to count disconnects and to abort what is still open on destruction.
 */
#include "support/fake_rest_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTimer>

#include <memory>

namespace {

// Codes outside the table still get a non-empty phrase, so a status of 418 goes out as "418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    // The enum key is in mixed case, so Get becomes "GET"; valueToKey returns null for a value
    // without a key, which gives "UNKNOWN".
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QByteArray(key).toUpper() : QByteArray("UNKNOWN");
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated. An absent header and one with an empty value
    // both come back empty; hasHeader tells them apart.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error too, so it also gives Undefined rather than an empty object.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

ScriptedReply ScriptedReply::json(const QJsonValue &value, int status)
{
    ScriptedReply reply;
    reply.status = status;
    if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isObject())
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else {
        // QJsonDocument holds only an array or object at its top level, so a scalar is wrapped in
        // an array and the brackets are cut off: 5 becomes "[5]", then "5".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        reply.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return reply;
}

ScriptedReply ScriptedReply::text(const QByteArray &body, int status, QByteArray contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = std::move(contentType);
    return reply;
}

ScriptedReply ScriptedReply::dropped()
{
    ScriptedReply reply;
    reply.action = Action::drop;
    return reply;
}

ScriptedReply ScriptedReply::never()
{
    ScriptedReply reply;
    reply.action = Action::hang;
    return reply;
}

ScriptedReply ScriptedReply::stalled(const QByteArray &head, qsizetype declaredLength)
{
    ScriptedReply reply;
    reply.action = Action::stall;
    reply.body = head;
    reply.declaredLength = declaredLength;
    return reply;
}

ScriptedReply ScriptedReply::inChunks(const QByteArray &body, int status)
{
    ScriptedReply reply;
    reply.action = Action::chunked;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedReply ScriptedReply::trickled(qsizetype declaredLength, std::chrono::milliseconds every)
{
    ScriptedReply reply;
    reply.action = Action::trickle;
    reply.declaredLength = declaredLength;
    // The interval shares the delay field, so handleRequest also waits that long before the
    // headers. With 50 ms, the headers go out at about 50 ms and the first body byte at about 100
    // ms.
    reply.delay = every;
    return reply;
}

// Works on a copy, so one reply can be reused with different waits. On a trickled reply it
// replaces the interval between bytes.
ScriptedReply ScriptedReply::after(std::chrono::milliseconds wait) const
{
    ScriptedReply copy = *this;
    copy.delay = wait;
    return copy;
}

FakeRestServer::FakeRestServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
    m_default = ScriptedReply::json(QJsonObject{});
}

FakeRestServer::~FakeRestServer()
{
    // An entry is null once its socket has been destroyed, since the list does not own the
    // sockets.
    for (const auto &socket : std::as_const(m_pending))
        if (socket)
            socket->abort();
}

bool FakeRestServer::start()
{
    // Port 0 lets the system pick a free port; listen returns 0 on failure, so url is only useful
    // after start has returned true.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString FakeRestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

void FakeRestServer::enqueue(const ScriptedReply &reply)
{
    m_queue.push_back(reply);
}

void FakeRestServer::setDefaultReply(const ScriptedReply &reply)
{
    m_default = reply;
}

// The router stays in place, and handleRequest still asks it before the default.
void FakeRestServer::replyAlways(const ScriptedReply &reply)
{
    m_queue.clear();
    m_default = reply;
}

void FakeRestServer::setRouter(std::function<std::optional<ScriptedReply>(const RecordedRequest &)> router)
{
    m_router = std::move(router);
}

RecordedRequest FakeRestServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

void FakeRestServer::clear()
{
    m_requests.clear();
    m_queue.clear();
    m_default = ScriptedReply::json(QJsonObject{});
    m_router = nullptr;
    m_abandoned = 0;
}

bool FakeRestServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    const QUrl url = request.url();
    recorded.path = url.path(QUrl::FullyEncoded);
    recorded.hasQuery = url.hasQuery();
    recorded.query = url.query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before a reply is chosen, so requests that are dropped or never answered show up in
    // requests too.
    m_requests.append(recorded);

    ScriptedReply reply = m_default;
    // A routed reply leaves the queue untouched. With only A queued and a router that returns
    // nothing, the first request gets A and the next the default.
    std::optional<ScriptedReply> routed = m_router ? m_router(recorded) : std::nullopt;
    if (routed) {
        reply = *routed;
    } else if (!m_queue.empty()) {
        reply = m_queue.front();
        m_queue.pop_front();
    }
    if (reply.delay.count() > 0) {
        // The client may disconnect and the socket be destroyed during the wait, so the timer
        // holds a guarded pointer and skips the answer if it is null.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delay, this, [this, reply, guard] {
            if (guard)
                answer(reply, guard);
        });
    } else {
        answer(reply, socket);
    }
    // True marks the request as handled; false would make the base class call missingHandler on
    // the same socket.
    return true;
}

void FakeRestServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    answer(ScriptedReply::text("no handler", 404), socket);
}

void FakeRestServer::track(QTcpSocket *socket)
{
    // Entries of destroyed sockets are purged first. The check below keeps a socket from being
    // connected twice, which would count one disconnect twice.
    m_pending.removeAll(nullptr);
    if (m_pending.contains(socket))
        return;
    m_pending.append(socket);
    connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_abandoned; });
}

void FakeRestServer::answer(const ScriptedReply &reply, QTcpSocket *socket)
{
    switch (reply.action) {
    case ScriptedReply::Action::drop: socket->abort(); return;
    case ScriptedReply::Action::hang: track(socket); return;
    case ScriptedReply::Action::stall: {
        track(socket);
        // The status and content type are fixed here. A declared length above the size of the body
        // keeps the client waiting for the rest.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(reply.declaredLength) + "\r\n\r\n" + reply.body;
        socket->write(head);
        return;
    }
    case ScriptedReply::Action::chunked: {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
            + "\r\nContent-Type: " + reply.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n";
        constexpr qsizetype chunk = 64 * 1024;
        // Chunk sizes are written in hex: a body of 100000 bytes goes out as 65536 ("10000") and
        // 34464 ("86a0"). An empty body skips the loop, leaving just the zero-size chunk that ends
        // the message.
        for (qsizetype at = 0; at < reply.body.size(); at += chunk) {
            const QByteArray part = reply.body.mid(at, chunk);
            out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        socket->write(out + "0\r\n\r\n");
        return;
    }
    case ScriptedReply::Action::trickle: {
        track(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType
                      + "\r\nContent-Length: " + QByteArray::number(reply.declaredLength) + "\r\n\r\n");
        // The socket owns the timer, so the trickle ends when the socket is destroyed. The counter
        // is shared because the lambda cannot change a plain captured copy; a length of 3 sends
        // three bytes, then stops.
        auto *timer = new QTimer(socket);
        auto left = std::make_shared<qsizetype>(reply.declaredLength);
        connect(timer, &QTimer::timeout, socket, [socket, timer, left] {
            socket->write("x");
            if (--*left <= 0)
                timer->stop();
        });
        timer->start(reply.delay);
        return;
    }
    case ScriptedReply::Action::respond: {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // The length is taken from the actual body, so the client knows where the reply ends
        // without the connection closing.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        socket->write(out);
        return;
    }
    }
}
