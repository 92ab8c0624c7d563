#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The Node.js test backend (tests/backend): a real socket.io server with an
// HTTP control API, started on a free loopback port and stopped when this
// object goes, also when a test fails half-way. Control calls run the event
// loop until the backend answers and throw std::runtime_error on failure.
class TestBackend
{
public:
    struct Options {
        QStringList tokens{QStringLiteral("test-token")}; // "token" or "token=userId"
        int pingInterval = 25000;
        int pingTimeout = 20000;
        qint64 maxPayload = 1000000;
    };

    TestBackend() = default;
    ~TestBackend();
    TestBackend(const TestBackend &) = delete;
    TestBackend &operator=(const TestBackend &) = delete;

    // False with errorString() set when the backend cannot be started.
    bool start(const Options &options);
    bool start() { return start(Options{}); }
    void stop();
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    // http://127.0.0.1:<port><path>
    QString url(const QString &path = QStringLiteral("/")) const;

    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {});

    QJsonObject record();
    QJsonArray handshakes() { return record().value(QLatin1String("handshakes")).toArray(); }
    QJsonArray connections() { return record().value(QLatin1String("connections")).toArray(); }
    QJsonArray events() { return record().value(QLatin1String("events")).toArray(); }
    // Events of one name, in arrival order.
    QJsonArray events(const QString &name);
    int liveConnections();

    void reset();
    // Emits to every connected socket (or one); with ack, waits for the client's
    // answer and returns {"acked": bool, "args": [...]}.
    QJsonObject emitEvent(const QString &event, const QJsonArray &args = {}, bool ack = false,
                          const QString &socket = {});
    // How client events asking for an acknowledgement are answered ("*" for all).
    void setAckRule(const QString &event, bool ack, const QJsonArray &args = {}, int delayMs = 0);
    // level "socketio": wrapped in an Engine.IO message packet; "engine": as it stands.
    void sendRaw(const QString &frame, const QString &level = QStringLiteral("socketio"));
    // mode "terminate" (abrupt) or "close" (websocket close handshake).
    void dropTransport(const QString &mode = QStringLiteral("terminate"));
    void disconnectClients();
    void pausePings(bool paused);

private:
    QString m_error;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QNetworkAccessManager m_nam;
};
