#pragma once

#include "socketio/backoff.h"
#include "socketio/packet_codec.h"
#include "socketio/socket_io_options.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

class QWebSocket;

namespace socketio {

class SocketIoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Disconnect reasons, as the reference client names them.
namespace reasons {
inline constexpr auto clientDisconnect = "io client disconnect";
inline constexpr auto serverDisconnect = "io server disconnect";
inline constexpr auto pingTimeout = "ping timeout";
inline constexpr auto transportClose = "transport close";
inline constexpr auto transportError = "transport error";
inline constexpr auto timeout = "timeout";
} // namespace reasons

// A socket.io client for one namespace over the websocket transport alone
// (Engine.IO v4, socket.io protocol v5). It answers the server's pings,
// treats pingInterval + pingTimeout of silence as a dead link, reconnects with
// the reference client's schedule, and keeps emits made while disconnected
// until the next connect. Every object is a connection of its own; all of it
// runs on the thread that owns it.
class SocketIoClient : public QObject
{
    Q_OBJECT

public:
    using Arguments = QJsonArray;
    using AckCallback = std::function<void(const QJsonArray &args)>;
    // Answers the server's acknowledgement request; empty when the server asked for none.
    using Reply = std::function<void(const QJsonArray &args)>;
    using EventHandler = std::function<void(const QJsonArray &args, const Reply &reply)>;

    // url: http(s) or ws(s); its path names the namespace ("/" when empty), its
    // query goes with the handshake. Fails with SocketIoError for any other URL.
    // Starts connecting at once unless options.autoConnect is off.
    SocketIoClient(const QUrl &url, SocketIoOptions options, QObject *parent = nullptr);
    ~SocketIoClient() override;

    // Connects (again) after close(); does nothing while connecting or connected.
    void open();
    // Our own disconnect: tells the server, closes the transport and does not
    // reconnect. Emits disconnected() first when the namespace was connected.
    void close();
    // close(), then forgets every handler, queued emit and signal connection.
    void dispose();

    // Emits an event with the given arguments: [] sends the event alone, [null]
    // one null argument. With an ack, the server's acknowledgement calls it
    // once; it is dropped if the connection goes first. Emits made while not
    // connected are sent in order on the next connect.
    void emitEvent(const QString &event, const QJsonArray &args = {}, AckCallback ack = {});

    // Handlers of a server event, called in the order they were added.
    void on(const QString &event, EventHandler handler);
    void off(const QString &event);

    bool isConnected() const { return m_state == State::connected; }
    bool isActive() const { return m_state != State::closed; }
    // The namespace connection id given by the server; empty when not connected.
    QString id() const { return m_id; }
    QString nsp() const { return m_nsp; }
    QUrl engineUrl() const { return m_engineUrl; }
    const SocketIoOptions &options() const { return m_options; }
    // Emits waiting for the next connect.
    int bufferedCount() const { return int(m_sendBuffer.size()); }
    int pendingAckCount() const { return int(m_acks.size()); }
    // Frames read and not yet handled: they wait for the next slice.
    int heldFrameCount() const { return int(m_heldFrames.size()); }

    // How long one turn of the event loop handles frames before it lets other work run.
    static constexpr std::chrono::milliseconds sliceBudget{8};

signals:
    void connected();
    void disconnected(const QString &reason);
    // The server refused the namespace (CONNECT_ERROR, e.g. from an auth
    // middleware); no reconnection follows.
    void connectError(const QString &message, const QJsonValue &data);
    // One attempt failed before the namespace was connected (refused, timed
    // out, closed); a reconnection follows unless switched off.
    void transportError(const QString &message);
    void reconnectAttempt(int attempt);
    void reconnectFailed();

private:
    enum class State { closed, opening, connected, waitingToReconnect };

    struct PendingAck {
        AckCallback callback;
        bool sent = false;
    };

    void startAttempt();
    void onTextMessage(QWebSocket *socket, const QString &text);
    void handleText(const QString &text);
    void continueSlice();
    void handleHeldFrames();
    void onFrame(const Frame &frame);
    void onPacket(const Packet &packet);
    void onNamespaceConnected(const QString &sid);
    void onEvent(const Packet &packet);
    void onAck(const Packet &packet);
    void onTransportLost(const QString &reason);
    void scheduleReconnect();
    void retireTransport(bool graceful);
    void sendFrame(const QString &frame);
    void sendPacket(Packet packet);
    void dropSentAcks();
    Packet packetFor(PacketType type) const;

    QUrl m_engineUrl;
    QString m_nsp;
    SocketIoOptions m_options;
    Backoff m_backoff;
    QElapsedTimer m_connectedFor; // since the namespace connected

    State m_state = State::closed;
    bool m_skipReconnect = false;
    QPointer<QWebSocket> m_socket;
    std::optional<Handshake> m_handshake;
    QString m_id;
    quint64 m_generation = 0;

    QTimer m_connectTimer;
    QTimer m_heartbeatTimer;
    // When a frame came last, and how long a silence may last (pingInterval + pingTimeout).
    QElapsedTimer m_lastHeard;
    qint64 m_silenceLimit = 0;
    QTimer m_reconnectTimer;

    // Frames are handled in slices of the event loop's turns: a burst is read on, a slice
    // at a time, and the rest of the application gets its turn in between.
    QTimer m_sliceTimer;
    QElapsedTimer m_sliceClock;
    bool m_sliceOpen = false;
    std::deque<QString> m_heldFrames;

    std::vector<Packet> m_sendBuffer;
    std::map<quint64, PendingAck> m_acks;
    quint64 m_nextAckId = 0;
    QHash<QString, std::vector<EventHandler>> m_handlers;
};

} // namespace socketio
