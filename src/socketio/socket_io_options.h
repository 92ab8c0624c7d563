#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>

namespace socketio {

// Connection options; the defaults are those of the reference client.
struct SocketIoOptions {
    bool autoConnect = true;
    bool reconnection = true;
    int reconnectionAttempts = -1; // below 0: unlimited
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // How long one attempt may take from opening the websocket to the namespace's CONNECT.
    std::chrono::milliseconds timeout{20000};
    // The path of the server's Engine.IO endpoint; the trailing slash is required.
    QString path = QStringLiteral("/socket.io/");
    // Sent in the namespace CONNECT packet.
    QJsonObject auth;
    // Extra headers of the websocket handshake.
    QList<std::pair<QByteArray, QByteArray>> extraHeaders;
    // The largest message taken from any server, whatever its handshake declares: the
    // smaller of the two holds.
    qint64 maxPayloadCeiling = 8LL * 1024 * 1024;
    // A connection must stay up this long before the reconnection delays start over: a
    // server that accepts and drops at once is met with growing delays, not a storm.
    std::chrono::milliseconds stableConnection{5000};
    // Source of numbers in [0, 1) for the delay spread; the global generator when empty.
    std::function<double()> random;
};

} // namespace socketio
