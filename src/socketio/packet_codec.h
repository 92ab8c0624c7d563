#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <variant>

// Engine.IO v4 / socket.io v5 packets as they travel over a websocket: one
// packet per text frame. Pure functions without sockets, so that malformed
// input can be thrown at them freely.
namespace socketio {

enum class EngineType { open = 0, close = 1, ping = 2, pong = 3, message = 4, upgrade = 5, noop = 6 };

enum class PacketType {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connectError = 4,
    binaryEvent = 5,
    binaryAck = 6
};

// The payload of the server's open packet.
struct Handshake {
    QString sid;
    std::chrono::milliseconds pingInterval{0};
    std::chrono::milliseconds pingTimeout{0};
    qint64 maxPayload = 0;
};

// One socket.io packet. data: connect, an object; connectError, an object or a
// text; event, an array [name, args...]; ack, the array of arguments;
// disconnect, undefined.
struct Packet {
    PacketType type = PacketType::event;
    QString nsp = QStringLiteral("/");
    std::optional<quint64> id;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
};

struct Frame {
    EngineType type = EngineType::noop;
    QString text; // payload of ping and pong probes
    std::optional<Handshake> handshake; // open
    std::optional<Packet> packet; // message
};

struct ParseError {
    QString reason;
};

using ParseResult = std::variant<Frame, ParseError>;

// What the server accepts unless its handshake says otherwise.
inline constexpr qint64 defaultMaxPayload = 1000000;

// Decodes one text frame. Anything malformed, of an unknown type or longer
// than maxPayload bytes (UTF-8) yields a ParseError; it never throws.
// maxPayload <= 0 means no limit.
ParseResult parseFrame(QStringView frame, qint64 maxPayload = defaultMaxPayload);

// The socket.io part of a message frame, without the leading Engine.IO "4".
std::variant<Packet, ParseError> parsePacket(QStringView text);

std::variant<Handshake, ParseError> parseHandshake(QStringView json);

// A whole frame: the Engine.IO type digit and its payload.
QString encodeFrame(EngineType type, QStringView payload = {});
// A whole message frame carrying the packet.
QString encodePacket(const Packet &packet);

// Compact JSON of any value, scalars included.
QString toJsonText(const QJsonValue &value);

} // namespace socketio
