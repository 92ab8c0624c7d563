/*
 * Keeps a socket.io connection over a QWebSocket. startAttempt opens the socket, the open packet
 * starts the heartbeat and triggers our CONNECT, and the server's CONNECT sets the state to
 * connected and releases the buffered events. Incoming text runs through onTextMessage,
 * handleText, onFrame and onPacket to the handlers, in order of arrival even when frames are held
 * back. A transport is given up through retireTransport, and a lost one first passes
 * onTransportLost, which may schedule a retry. State is settled before signals go out, because a
 * listener may close, reopen or delete the client.
 */
#include "socketio/socket_io_client.h"

#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace socketio {

namespace {

// How long a closed websocket may wait for the server's close frame before it is dropped.
constexpr std::chrono::milliseconds closeGrace{2000};

// Throws SocketIoError for a URL without a host or with another scheme, and so does the
// constructor, which calls this in its initialiser list. The URL's own path is left out of the
// result, since namespaceOf reads it as the namespace.
QUrl engineUrlFor(const QUrl &url, const QString &path)
{
    if (!url.isValid() || url.host().isEmpty())
        throw SocketIoError("SocketIoClient: not a server URL: " + url.toString().toStdString());
    const QString scheme = url.scheme().toLower();
    QString wsScheme;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        wsScheme = QStringLiteral("ws");
    else if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        wsScheme = QStringLiteral("wss");
    else
        throw SocketIoError("SocketIoClient: unsupported URL scheme: " + scheme.toStdString());
    QUrl engine;
    engine.setScheme(wsScheme);
    engine.setHost(url.host());
    engine.setPort(url.port());
    engine.setPath(path);
    QUrlQuery query(url.query());
    // Removed before they are added, so that a query in the caller's URL cannot leave a second,
    // conflicting value. Its other items are kept.
    query.removeAllQueryItems(QStringLiteral("EIO"));
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    engine.setQuery(query);
    return engine;
}

// Frames and messages over the limit are refused by the websocket while they arrive
// (it closes with "too much data"), never read whole into memory first.
void limitIncoming(QWebSocket &socket, qint64 maxPayload)
{
    // The lower bound of 1 keeps a negative value away from the unsigned cast, which would turn it
    // into an enormous limit.
    const auto limit = quint64(std::max<qint64>(maxPayload, 1));
    socket.setMaxAllowedIncomingFrameSize(limit);
    socket.setMaxAllowedIncomingMessageSize(limit);
    // And a burst is read from the connection about one frame's worth per turn of the event
    // loop, not the whole of the system's buffer at once; the rest waits there (TCP holds
    // the sender back). A frame must fit whole, with its header.
    socket.setReadBufferSize(qint64(limit) + 64 * 1024);
}

QString namespaceOf(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// Handlers are ours, but a throw must not unwind through the websocket's signal.
template<typename F>
void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        handleUncaughtError(QStringLiteral("SocketIoClient"), std::current_exception());
    }
}

} // namespace

// Members are initialised in the order of their declaration, and two of them depend on it:
// m_engineUrl reads options before it is moved from, and m_backoff reads m_options after it is
// filled. Reordering the fields in the class would break this.
SocketIoClient::SocketIoClient(const QUrl &url, SocketIoOptions options, QObject *parent)
    : QObject(parent)
    , m_engineUrl(engineUrlFor(url, options.path))
    , m_nsp(namespaceOf(url))
    , m_options(std::move(options))
    , m_backoff(m_options.reconnectionDelay, m_options.reconnectionDelayMax, m_options.randomizationFactor,
                m_options.random)
{
    m_connectTimer.setSingleShot(true);
    m_heartbeatTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    m_sliceTimer.setSingleShot(true);
    // With an interval of zero the timer fires when control is back in the event loop, which is
    // what ends one slice and starts the next.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &SocketIoClient::continueSlice);
    // Runs from startAttempt until the server accepts the namespace, so it also ends an attempt
    // where the websocket opens but CONNECT is never answered.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        appLog().warning(QStringLiteral("SocketIoClient: no connection within %1 ms").arg(m_options.timeout.count()));
        onTransportLost(QString::fromLatin1(reasons::timeout));
    });
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this] {
        // Frames restart the silence without touching the timer (a burst brings thousands).
        const qint64 quiet = m_lastHeard.elapsed();
        // Sleeps only for the rest of the allowed silence: with a limit of 45000 ms and the last
        // frame 10000 ms ago, it waits another 35000 ms.
        if (quiet < m_silenceLimit) {
            m_heartbeatTimer.start(int(m_silenceLimit - quiet));
            return;
        }
        appLog().warning(
            QStringLiteral("SocketIoClient: nothing heard for %1 ms; the link is dead").arg(m_silenceLimit));
        onTransportLost(QString::fromLatin1(reasons::pingTimeout));
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::waitingToReconnect)
            return;
        // A listener of reconnectAttempt may delete or close the client, so both are checked
        // before the attempt starts.
        const AliveCheck alive(this);
        // duration() has already counted this attempt when the wait was scheduled, so the first
        // retry reports 1.
        emit reconnectAttempt(m_backoff.attempts());
        if (alive && m_state == State::waitingToReconnect)
            startAttempt();
    });
    if (m_options.autoConnect)
        open();
}

// Aborts the socket without a closing handshake and emits none of the client's own signals.
// Callbacks still waiting for an ACK are dropped uncalled.
SocketIoClient::~SocketIoClient()
{
    m_skipReconnect = true;
    retireTransport(false);
}

// Acts only on a closed client: during an attempt, a connection or a reconnect wait the call does
// nothing. Clearing m_skipReconnect lets later losses be retried again after a close or a refusal.
void SocketIoClient::open()
{
    if (m_state != State::closed)
        return;
    m_skipReconnect = false;
    startAttempt();
}

void SocketIoClient::close()
{
    m_skipReconnect = true;
    m_reconnectTimer.stop();
    const bool wasConnected = m_state == State::connected;
    if (wasConnected && m_socket) {
        // DISCONNECT has to be written and flushed while m_socket is still ours; retireTransport
        // lets go of it.
        sendPacket(packetFor(PacketType::disconnect));
        m_socket->flush();
    }
    retireTransport(true);
    m_state = State::closed;
    m_id.clear();
    // A close of our own ends the series of attempts: the next open starts from the first delay.
    m_backoff.reset();
    // Only a client that was connected reports a disconnect. Events still in the send buffer
    // survive the close and go out on the next connect.
    if (wasConnected) {
        dropSentAcks();
        emit disconnected(QString::fromLatin1(reasons::clientDisconnect));
    }
}

void SocketIoClient::dispose()
{
    const AliveCheck alive(this);
    // Closing comes first, so listeners still get the disconnected signal before the last line
    // cuts them off. One of them may delete the client, hence the check that follows.
    close();
    if (!alive)
        return;
    m_handlers.clear();
    m_sendBuffer.clear();
    m_acks.clear();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

void SocketIoClient::emitEvent(const QString &event, const QJsonArray &args, AckCallback ack)
{
    Packet packet = packetFor(PacketType::event);
    QJsonArray data{event};
    for (const QJsonValue &arg : args)
        data.append(arg);
    packet.data = data;
    if (ack) {
        // Ids keep counting up across reconnects, so a late answer cannot match a newer request.
        packet.id = m_nextAckId++;
        // Marked as unsent until the packet is handed to the transport. dropSentAcks goes by this
        // flag, so a loss of the connection spares the callbacks of events that are still
        // buffered.
        m_acks[*packet.id] = PendingAck{std::move(ack), false};
    }
    if (m_state != State::connected) {
        m_sendBuffer.push_back(std::move(packet));
        return;
    }
    // Copied first, because the packet is moved away in the next step.
    const auto id = packet.id;
    sendPacket(std::move(packet));
    if (id)
        m_acks[*id].sent = true;
}

void SocketIoClient::on(const QString &event, EventHandler handler)
{
    m_handlers[event].push_back(std::move(handler));
}

void SocketIoClient::off(const QString &event)
{
    m_handlers.remove(event);
}

void SocketIoClient::startAttempt()
{
    retireTransport(false);
    m_state = State::opening;
    m_id.clear();

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the signals are connected: their lambdas compare the captured socket with
    // m_socket and so ignore a socket that has since been replaced.
    m_socket = socket;
    // Before the handshake, whose open packet is small, the default limit is the ceiling.
    limitIncoming(*socket, defaultMaxPayload);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onTextMessage(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &data) {
        if (socket == m_socket)
            appLog().warning(QStringLiteral("SocketIoClient: dropped a binary frame of %1 bytes").arg(data.size()));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            appLog().warning(QStringLiteral("SocketIoClient: refused a frame over the payload limit: ")
                             + socket->closeReason());
        onTransportLost(QString::fromLatin1(reasons::transportClose));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                if (socket != m_socket)
                    return;
                appLog().debug(QStringLiteral("SocketIoClient: transport error: ") + socket->errorString());
                // Not every error is followed by disconnected(): settle it once the socket has.
                QTimer::singleShot(0, this, [this, socket] {
                    if (socket == m_socket && socket->state() == QAbstractSocket::UnconnectedState)
                        onTransportLost(QString::fromLatin1(reasons::transportError));
                });
            });

    QNetworkRequest request(m_engineUrl);
    for (const auto &[name, value] : m_options.extraHeaders) {
        // A null value would remove the header; an empty one must still be sent.
        request.setRawHeader(name, value.isNull() ? QByteArray("") : value);
    }
    // Started before the socket opens, so that the time limit covers name resolution and the
    // websocket handshake as well.
    m_connectTimer.start(m_options.timeout);
    socket->open(request);
}

// Spreads a burst over several turns of the event loop. Frames are handled directly until
// sliceBudget has passed since the slice began; later ones queue up for continueSlice, so that
// timers and other events get their turn.
void SocketIoClient::onTextMessage(QWebSocket *socket, const QString &text)
{
    if (socket != m_socket)
        return;
    // Noted on arrival rather than on handling, so held frames count as signs of life too. Before
    // the open packet there is no silence limit to measure against.
    if (m_handshake)
        m_lastHeard.start(); // any frame proves the link alive
    // Behind held frames, or past this turn's budget: the next slice takes it, in order.
    if (!m_heldFrames.empty() || (m_sliceOpen && m_sliceClock.elapsed() >= sliceBudget.count())) {
        m_heldFrames.push_back(text);
        if (!m_sliceTimer.isActive())
            m_sliceTimer.start();
        return;
    }
    if (!m_sliceOpen) {
        m_sliceOpen = true;
        m_sliceClock.start();
        // Closes the slice once the event loop comes back.
        m_sliceTimer.start();
    }
    handleText(text);
}

void SocketIoClient::continueSlice()
{
    m_sliceOpen = false;
    // Nothing was held back, so the slice just ends and the timer stays idle until the next frame
    // opens a new one.
    if (m_heldFrames.empty())
        return;
    m_sliceOpen = true;
    m_sliceClock.start();
    const AliveCheck alive(this);
    while (!m_heldFrames.empty() && m_sliceClock.elapsed() < sliceBudget.count()) {
        // Taken out of the queue before it is handled, because handling may retire the transport
        // and clear the queue.
        const QString text = std::move(m_heldFrames.front());
        m_heldFrames.pop_front();
        handleText(text);
        if (!alive)
            return;
    }
    // Restarted even when the queue has run empty: the next turn then closes the slice, or goes on
    // with what is left.
    m_sliceTimer.start();
}

// The transport is going: what it brought before is handled first, in order.
void SocketIoClient::handleHeldFrames()
{
    const AliveCheck alive(this);
    // One of these frames may itself end the connection, such as a DISCONNECT packet, and m_socket
    // is then null.
    while (!m_heldFrames.empty() && m_socket) {
        const QString text = std::move(m_heldFrames.front());
        m_heldFrames.pop_front();
        handleText(text);
        if (!alive)
            return;
    }
}

// A malformed frame is logged and dropped, and the connection goes on. Until the handshake has
// named a limit, the default one applies.
void SocketIoClient::handleText(const QString &text)
{
    const qint64 maxPayload = m_handshake ? m_handshake->maxPayload : defaultMaxPayload;
    const ParseResult result = parseFrame(text, maxPayload);
    if (const auto *error = std::get_if<ParseError>(&result)) {
        appLog().warning(QStringLiteral("SocketIoClient: dropped a frame: ") + error->reason);
        return;
    }
    onFrame(std::get<Frame>(result));
}

void SocketIoClient::onFrame(const Frame &frame)
{
    switch (frame.type) {
    case EngineType::open:
        if (m_handshake) {
            appLog().warning(QStringLiteral("SocketIoClient: dropped a second open packet"));
            return;
        }
        // parseFrame has set the handshake for an open frame, so it can be read right away. Later
        // messages count as valid only once it is here.
        m_handshake = frame.handshake;
        if (m_options.maxPayloadCeiling > 0 && m_handshake->maxPayload > m_options.maxPayloadCeiling) {
            appLog().info(QStringLiteral("SocketIoClient: the server declares messages of up to %1 bytes; %2 hold")
                              .arg(m_handshake->maxPayload)
                              .arg(m_options.maxPayloadCeiling));
            // The lower of the two limits wins: if the server declares 5000000 and the ceiling is
            // 1000000, the websocket and the parser both refuse anything above 1000000.
            m_handshake->maxPayload = m_options.maxPayloadCeiling;
        }
        if (m_socket)
            limitIncoming(*m_socket, m_handshake->maxPayload);
        // The server should ping once per interval and gets the timeout on top: 25000 and 20000 ms
        // allow 45000 ms of silence. The parser accepts at most a day for each, so the sum fits
        // the int the timer takes.
        m_silenceLimit = (m_handshake->pingInterval + m_handshake->pingTimeout).count();
        m_lastHeard.start();
        m_heartbeatTimer.start(int(m_silenceLimit));
        {
            // CONNECT goes out only after the open packet. Its data stays undefined without auth,
            // and encodePacket then writes no payload at all.
            Packet connectPacket = packetFor(PacketType::connect);
            if (!m_options.auth.isEmpty())
                connectPacket.data = m_options.auth;
            sendPacket(std::move(connectPacket));
        }
        return;
    // The pong has to carry the same text as the ping it answers.
    case EngineType::ping: sendFrame(encodeFrame(EngineType::pong, frame.text)); return;
    case EngineType::close: onTransportLost(QString::fromLatin1(reasons::transportClose)); return;
    case EngineType::message:
        if (!m_handshake) {
            appLog().warning(QStringLiteral("SocketIoClient: dropped a message before the open packet"));
            return;
        }
        onPacket(*frame.packet);
        return;
    case EngineType::pong:
    case EngineType::upgrade:
    case EngineType::noop: return;
    }
}

void SocketIoClient::onPacket(const Packet &packet)
{
    if (packet.nsp != m_nsp) {
        appLog().debug(QStringLiteral("SocketIoClient: dropped a packet for namespace ") + packet.nsp);
        return;
    }
    switch (packet.type) {
    case PacketType::connect: {
        const QJsonValue sid = packet.data.toObject().value(QLatin1String("sid"));
        // A CONNECT is valid once per attempt and must bring a session id. Without one the client
        // keeps opening until m_connectTimer ends the attempt.
        if (m_state != State::opening || !sid.isString() || sid.toString().isEmpty()) {
            appLog().warning(QStringLiteral("SocketIoClient: dropped an unexpected CONNECT packet"));
            return;
        }
        onNamespaceConnected(sid.toString());
        return;
    }
    case PacketType::connectError: {
        if (m_state != State::opening) {
            appLog().warning(QStringLiteral("SocketIoClient: dropped an unexpected CONNECT_ERROR packet"));
            return;
        }
        const QJsonObject object = packet.data.toObject();
        // The refusal comes as plain text or as an object with "message" and "data". Where a field
        // is absent, the message is empty and the data undefined.
        const QString message
            = packet.data.isString() ? packet.data.toString() : object.value(QLatin1String("message")).toString();
        const QJsonValue data = object.value(QLatin1String("data"));
        // A refusal by the server is final: retrying would only be refused again.
        m_skipReconnect = true;
        retireTransport(true);
        m_state = State::closed;
        emit connectError(message, data);
        return;
    }
    case PacketType::disconnect: {
        if (m_state != State::connected)
            return;
        // When the server ends the session no retry follows; the flag stays set until the next
        // open().
        m_skipReconnect = true;
        retireTransport(true);
        m_state = State::closed;
        m_id.clear();
        dropSentAcks();
        emit disconnected(QString::fromLatin1(reasons::serverDisconnect));
        return;
    }
    case PacketType::event:
        if (m_state == State::connected)
            onEvent(packet);
        return;
    case PacketType::ack:
        if (m_state == State::connected)
            onAck(packet);
        return;
    case PacketType::binaryEvent:
    case PacketType::binaryAck: return;
    }
}

void SocketIoClient::onNamespaceConnected(const QString &sid)
{
    m_connectTimer.stop();
    m_state = State::connected;
    m_id = sid;
    // onTransportLost measures the length of the connection from here to decide whether the delays
    // start over.
    m_connectedFor.start();
    // Makes replies that handlers still hold from an earlier connection worthless; they compare
    // their own number with this one.
    ++m_generation;
    // The buffer is emptied and sent before connected() is emitted, so events queued earlier go
    // ahead of those a listener sends from that signal.
    auto buffered = std::exchange(m_sendBuffer, {});
    for (Packet &packet : buffered) {
        const auto id = packet.id;
        sendPacket(std::move(packet));
        if (id) {
            const auto it = m_acks.find(*id);
            if (it != m_acks.end())
                it->second.sent = true;
        }
    }
    emit connected();
}

void SocketIoClient::onEvent(const Packet &packet)
{
    QJsonArray args = packet.data.toArray();
    // Takes the name out and leaves the arguments: ["msg",1,2] gives "msg" and [1,2]. validPayload
    // has made sure that the first element exists and is a string.
    const QString name = args.takeAt(0).toString();
    const auto it = m_handlers.constFind(name);
    if (it == m_handlers.cend()) {
        appLog().debug(QStringLiteral("SocketIoClient: no handler for event ") + name);
        return;
    }
    // Stays empty when the server wants no answer, so a handler must test it before calling.
    Reply reply;
    if (packet.id) {
        // A handler may keep the reply longer than the client lives; the QPointer then turns null
        // and the answer is dropped.
        QPointer<SocketIoClient> self(this);
        // Shared by all copies of the reply, so one event gets at most one answer even if several
        // handlers reply.
        auto answered = std::make_shared<bool>(false);
        reply = [self, answered, id = *packet.id, generation = m_generation](const QJsonArray &replyArgs) {
            // An answer belongs to the connection that asked; after a reconnect nobody waits for it.
            if (*answered || !self || self->m_generation != generation || !self->isConnected())
                return;
            *answered = true;
            Packet ack = self->packetFor(PacketType::ack);
            ack.id = id;
            ack.data = replyArgs;
            self->sendPacket(std::move(ack));
        };
    }
    const auto handlers = *it; // a handler may add or remove handlers
    const AliveCheck alive(this);
    // Each handler is guarded on its own, so a throw from one does not keep the next from running.
    for (const EventHandler &handler : handlers) {
        guarded([&] { handler(args, reply); });
        if (!alive)
            return;
    }
}

void SocketIoClient::onAck(const Packet &packet)
{
    if (!packet.id) {
        appLog().warning(QStringLiteral("SocketIoClient: dropped an ACK packet without id"));
        return;
    }
    const auto it = m_acks.find(*packet.id);
    if (it == m_acks.end()) {
        appLog().debug(QStringLiteral("SocketIoClient: dropped an ACK for unknown id %1").arg(*packet.id));
        return;
    }
    // Moved out and erased before it runs: the callback may emit, close or delete the client
    // without disturbing the map, and a second ACK with the same id finds nothing.
    AckCallback callback = std::move(it->second.callback);
    m_acks.erase(it);
    const QJsonArray args = packet.data.toArray();
    guarded([&] { callback(args); });
}

// Has no effect while closed or waiting to reconnect, so a second report of the same loss is
// harmless.
void SocketIoClient::onTransportLost(const QString &reason)
{
    if (m_state != State::opening && m_state != State::connected)
        return;
    const AliveCheck held(this);
    handleHeldFrames();
    // The held frames may have ended the connection themselves or led a handler to delete the
    // client; the loss is then already dealt with.
    if (!held || (m_state != State::opening && m_state != State::connected))
        return;
    const bool wasConnected = m_state == State::connected;
    retireTransport(false);
    m_state = State::closed;
    m_id.clear();
    const AliveCheck alive(this);
    if (wasConnected) {
        dropSentAcks();
        // Only a connection that lasted long enough resets the delays. A server that accepts and
        // drops the client at once therefore still meets growing waits.
        if (m_connectedFor.isValid() && m_connectedFor.elapsed() >= m_options.stableConnection.count())
            m_backoff.reset();
        emit disconnected(reason);
    } else {
        emit transportError(reason);
    }
    if (!alive)
        return;
    // A listener may have closed or reopened the client meanwhile.
    if (m_state == State::closed && !m_skipReconnect && m_options.reconnection)
        scheduleReconnect();
}

void SocketIoClient::scheduleReconnect()
{
    // A negative limit means no limit. With a limit of 3, three waits are scheduled, and the next
    // loss finds the count at 3 and gives up.
    if (m_options.reconnectionAttempts >= 0 && m_backoff.attempts() >= m_options.reconnectionAttempts) {
        appLog().warning(
            QStringLiteral("SocketIoClient: giving up after %1 reconnection attempts").arg(m_backoff.attempts()));
        // Reset after the count has been logged, so that a later open() starts a new series from
        // the first delay. The state is still closed here, which open() requires.
        m_backoff.reset();
        emit reconnectFailed();
        return;
    }
    const auto delay = m_backoff.duration();
    m_state = State::waitingToReconnect;
    m_reconnectTimer.start(delay);
}

// Safe to call without a socket: the timers, held frames and handshake are cleared in either case.
// It leaves m_state and the signals to its callers.
void SocketIoClient::retireTransport(bool graceful)
{
    // Frames of a transport that goes are not handled after it.
    m_heldFrames.clear();
    m_sliceTimer.stop();
    m_sliceOpen = false;
    m_connectTimer.stop();
    m_heartbeatTimer.stop();
    m_handshake.reset();
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    if (!socket)
        return;
    // Cut off before the socket is closed or aborted, so that its own disconnected signal is not
    // taken for a lost connection.
    QObject::disconnect(socket, nullptr, this, nullptr);
    // Torn down after the application (a static owner at exit): no event loop will run the
    // closing handshake or a deferred delete, and starting a timer would only warn.
    if (!QCoreApplication::instance()) {
        socket->abort();
        delete socket;
        return;
    }
    // The websocket outlives us for its closing handshake only.
    socket->setParent(nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // Whichever comes first deletes the socket, the finished close or the end of the grace
        // period. The socket is also the timer's context, so the timer does nothing once it is
        // gone.
        QTimer::singleShot(closeGrace, socket, &QObject::deleteLater);
        socket->close();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

// Without a transport the frame is dropped silently; callers that must not lose an event buffer it
// first, as emitEvent does.
void SocketIoClient::sendFrame(const QString &frame)
{
    if (m_socket)
        m_socket->sendTextMessage(frame);
}

void SocketIoClient::sendPacket(Packet packet)
{
    sendFrame(encodePacket(packet));
}

// The callbacks are discarded without being called, so a caller waiting for an answer has to watch
// for disconnected() as well.
void SocketIoClient::dropSentAcks()
{
    // Sent packets will never be answered now; buffered ones still go out on the next connect.
    std::erase_if(m_acks, [](const auto &entry) { return entry.second.sent; });
}

// Stamps the client's namespace on outgoing packets, the same one onPacket demands of incoming
// ones.
Packet SocketIoClient::packetFor(PacketType type) const
{
    Packet packet;
    packet.type = type;
    packet.nsp = m_nsp;
    return packet;
}

} // namespace socketio
