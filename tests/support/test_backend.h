#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The Node.js test backend (backend): a real socket.io server with an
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
        int keepAliveMs = 5000; // how long the backend keeps an idle connection
        int headersTimeoutMs = 60000; // how long it waits for a request's headers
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

    // A call of the control API (under /_control): the one place that calls it.
    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {});
    // A call of the backend's REST API as a client makes it, with a session token or none.
    QJsonObject rest(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                     const QString &token = {});

    // Players of a test (backend/lib/control_fixtures.js).
    struct User {
        QString id;
        QString username;
        QString password;
        QJsonObject profile; // as GET /user/info gives it
    };
    // A new account as sign-up makes it; fields: "name", "email", "password", "platforms".
    User createUser(const QString &username, const QJsonObject &fields = {});
    // The session token a sign-in with the password gives.
    QString signIn(const QString &username, const QString &password);
    // The two are partners; the friendship ({"_id", "user1", "user2", ...}) names their conversation.
    QJsonObject befriend(const QString &userId, const QString &otherId);
    // A pending match owned by "user" ({"title", "game", "platform", "date", "duration", "joined", ...}).
    QJsonObject createMatch(const QJsonObject &fields);
    // "running" (its players hear "match:match_ready") or "finished", at once, as the timer sets it.
    QJsonObject setMatchStatus(const QString &matchId, const QString &status);
    // Notifications of a user ({"user", "count"?, "type"?, "title"?, "sender"?, "path"?, "thumb"?}),
    // a minute apart and the last one now, none pushed; as the backend sends them.
    QJsonArray createNotifications(const QJsonObject &fields);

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
    // The same event `count` times at once to every connected socket (a burst).
    void emitRepeated(const QString &event, const QJsonArray &args, int count);
    // How client events asking for an acknowledgement are answered ("*" for all).
    void setAckRule(const QString &event, bool ack, const QJsonArray &args = {}, int delayMs = 0);
    // level "socketio": wrapped in an Engine.IO message packet; "engine": as it stands.
    // fill: the first "%FILL%" of the frame becomes that many "x" (0: the frame as it stands).
    void sendRaw(const QString &frame, const QString &level = QStringLiteral("socketio"), qint64 fill = 0);
    // mode "terminate" (abrupt) or "close" (websocket close handshake).
    void dropTransport(const QString &mode = QStringLiteral("terminate"));
    void disconnectClients();
    void pausePings(bool paused);
    // While set, new connections fail at the handshake, so a dropped client stays offline.
    void refuseConnections(bool refuse);

    // The backend's chat side (backend/lib/chat.js).
    // Starts the chat side over without touching the connected clients.
    void resetChat();
    // Members of conversations: {"id": ["user", ...]}.
    void setConversations(const QJsonObject &conversations);
    // Scripted users that read every message at once send its author a read receipt.
    void addScriptedReader(const QString &userId, int readDelayMs = 0);
    // Holds "chat:sended_message" back; turning it off sends what was held. Returns the number sent.
    int holdConfirmations(bool hold);
    // How long GET /messages/sync-from takes to answer.
    void setSyncDelay(int ms);
    // Messages of other users ({"creator","conversation","content",...}); with relay also pushed.
    QJsonArray addMessages(const QJsonArray &messages, bool relay = false);
    QJsonArray backendMessages();
    // Matches served by GET /match/sync-from: {"match": {...}, "changedAt"?: ISO}.
    void addSyncMatches(const QJsonArray &matches);
    // The next calls of a backend route fail (times 0: all of them); status 0 lifts the rule.
    // body: the error reply (empty: the backend's {"message": "TEST_FAILURE"}).
    void failRoute(const QString &path, int status, int times = 0, const QJsonObject &body = {});
    // Backend REST calls of one path, in arrival order.
    QJsonArray requests(const QString &path);

private:
    // header: the control token's or the session's, sent when value is not empty.
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body, const QByteArray &header,
                     const QByteArray &value);

    QString m_error;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QByteArray m_controlToken; // the control API's token of this run
    QNetworkAccessManager m_nam;
};
