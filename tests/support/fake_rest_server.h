#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

// A recorded request, as it reached the server.
struct RecordedRequest {
    QByteArray method; // "GET", "PATCH", ...
    QString path; // percent-encoded, as sent
    QString query; // percent-encoded, without "?", empty when none
    bool hasQuery = false; // a "?" was present
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Value of a header, matched without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The body parsed as JSON (an object or array), undefined when it is not JSON.
    QJsonValue json() const;
};

// What the server does with one request.
struct ScriptedReply {
    enum class Action {
        respond, // answer with status, headers and body (after delay)
        drop, // close the connection without answering
        hang, // never answer
        stall, // send the status line, headers and the first bytes of the body, then nothing
        chunked, // the body in chunks without a declared length
        trickle, // one byte of a declaredLength body every `delay`
    };

    Action action = Action::respond;
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::chrono::milliseconds delay{0};
    qsizetype declaredLength = 0; // stall: the Content-Length announced
    QList<std::pair<QByteArray, QByteArray>> headers; // respond: extra reply headers

    static ScriptedReply json(const QJsonValue &value, int status = 200);
    static ScriptedReply text(const QByteArray &body, int status = 200, QByteArray contentType = "text/plain");
    static ScriptedReply dropped();
    static ScriptedReply never();
    static ScriptedReply stalled(const QByteArray &head, qsizetype declaredLength);
    static ScriptedReply inChunks(const QByteArray &body, int status = 200);
    static ScriptedReply trickled(qsizetype declaredLength, std::chrono::milliseconds every);
    ScriptedReply after(std::chrono::milliseconds wait) const;
};

// An HTTP server on 127.0.0.1 inside the test process. It records every
// request and answers from a queue of scripted replies, then with the
// default reply (200 and {} until set otherwise).
class FakeRestServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit FakeRestServer(QObject *parent = nullptr);
    ~FakeRestServer() override;

    // Listens on a free loopback port; false when that fails.
    bool start();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the given path.
    QString url(const QString &path = {}) const;

    void enqueue(const ScriptedReply &reply);
    void setDefaultReply(const ScriptedReply &reply);
    // Empties the queue and answers every request with this reply.
    void replyAlways(const ScriptedReply &reply);
    // Consulted first for every request: a reply chosen by what was asked (for calls
    // that run at the same time, whose order is not fixed); none falls back to the queue.
    void setRouter(std::function<std::optional<ScriptedReply>(const RecordedRequest &)> router);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    RecordedRequest lastRequest() const;
    void clear();
    // Connections the server saw closed by the client while a reply was pending.
    int abandonedRequests() const { return m_abandoned; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(const ScriptedReply &reply, QTcpSocket *socket);
    void track(QTcpSocket *socket);

    quint16 m_port = 0;
    std::deque<ScriptedReply> m_queue;
    ScriptedReply m_default;
    std::function<std::optional<ScriptedReply>(const RecordedRequest &)> m_router;
    QList<RecordedRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_pending; // hanging or delayed
    int m_abandoned = 0;
};
