/*
 * Translates between websocket text frames and Frame or Packet values. Decoding enters at
 * parseFrame, which checks the size and the type digit and passes the rest to parseHandshake or
 * parsePacket; the first failure ends the parse and comes back as a ParseError. For sending,
 * encodePacket writes a complete message frame with both type digits, while encodeFrame serves the
 * plain transport frames. Nothing is kept between calls, so they need no particular order.
 */
#include "socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace socketio {

namespace {

// Ack ids stay within what a JavaScript peer can count exactly.
constexpr qsizetype maxIdDigits = 15;
// Longer than any interval a server could mean; keeps timers in range.
constexpr qint64 maxIntervalMs = 24LL * 60 * 60 * 1000;

ParseError error(const QString &reason)
{
    return ParseError{reason};
}

// Parses any JSON value, scalars included, by reading it as the only element of an array.
std::optional<QJsonValue> parseJsonValue(QStringView text)
{
    const QByteArray wrapped = '[' + text.toUtf8() + ']';
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    // Brackets around "1,2" make a valid array of two, and around empty text an empty one; neither
    // is a single value.
    if (array.size() != 1)
        return std::nullopt;
    return array.first();
}

// Accepts ASCII digits only, unlike QChar::isDigit, which takes digits of other scripts too. The
// parsers subtract u'0' from the type character and rely on this.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<std::chrono::milliseconds> interval(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double ms = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined. The last comparison refuses fractions: 25000 passes, while 0, -1 and 2.5 do not.
    if (!(ms > 0 && ms <= double(maxIntervalMs)) || ms != double(qint64(ms)))
        return std::nullopt;
    return std::chrono::milliseconds(qint64(ms));
}

// Counts the UTF-8 bytes directly, without building a converted copy of a frame that may be
// refused anyway.
qint64 utf8Size(QStringView text)
{
    qint64 size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            size += 1;
        else if (c < 0x800)
            size += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A surrogate pair is two UTF-16 units but one character of four bytes, so the second
            // unit is skipped. An unpaired surrogate ends in the last branch and counts as three.
            size += 4;
            ++i;
        } else
            size += 3;
    }
    return size;
}

bool validPayload(PacketType type, const QJsonValue &data)
{
    switch (type) {
    case PacketType::connect: return data.isObject();
    case PacketType::disconnect: return data.isUndefined();
    case PacketType::connectError: return data.isObject() || data.isString();
    case PacketType::event: {
        // toArray() gives an empty array for any other kind of value, so reading it before the
        // isArray() check does no harm. The first element must be the event name.
        const QJsonArray array = data.toArray();
        return data.isArray() && !array.isEmpty() && array.first().isString();
    }
    case PacketType::ack: return data.isArray();
    // parsePacket refuses the binary types before it asks, so these cases only complete the
    // switch.
    case PacketType::binaryEvent:
    case PacketType::binaryAck: return false;
    }
    return false;
}

} // namespace

std::variant<Handshake, ParseError> parseHandshake(QStringView json)
{
    const auto value = parseJsonValue(json);
    if (!value || !value->isObject())
        return error(QStringLiteral("open packet without a JSON object"));
    const QJsonObject object = value->toObject();
    Handshake handshake;
    const QJsonValue sid = object.value(QLatin1String("sid"));
    if (!sid.isString() || sid.toString().isEmpty())
        return error(QStringLiteral("open packet without a sid"));
    handshake.sid = sid.toString();
    const auto pingInterval = interval(object.value(QLatin1String("pingInterval")));
    const auto pingTimeout = interval(object.value(QLatin1String("pingTimeout")));
    if (!pingInterval || !pingTimeout)
        return error(QStringLiteral("open packet without a valid pingInterval and pingTimeout"));
    handshake.pingInterval = *pingInterval;
    handshake.pingTimeout = *pingTimeout;
    // Only an absent maxPayload gets the default; a present one of the wrong kind, null included,
    // fails the handshake. The bound 9e15 lies below 2^53, where a double still holds every whole
    // number exactly, and keeps the cast in range.
    const QJsonValue maxPayload = object.value(QLatin1String("maxPayload"));
    if (maxPayload.isUndefined())
        handshake.maxPayload = defaultMaxPayload;
    else if (maxPayload.isDouble() && maxPayload.toDouble() >= 1 && maxPayload.toDouble() <= 9e15)
        handshake.maxPayload = qint64(maxPayload.toDouble());
    else
        return error(QStringLiteral("open packet with an invalid maxPayload"));
    return handshake;
}

// Reads from left to right: type digit, optional namespace, optional id, then JSON up to the end.
// For 2/chat,17["hi",1] that gives an event in /chat with id 17 and the array as data.
std::variant<Packet, ParseError> parsePacket(QStringView text)
{
    if (text.isEmpty())
        return error(QStringLiteral("empty socket.io packet"));
    const QChar typeChar = text[0];
    if (!isDigit(typeChar) || typeChar > u'6')
        return error(QStringLiteral("unknown socket.io packet type"));
    Packet packet;
    packet.type = PacketType(typeChar.unicode() - u'0');
    if (packet.type == PacketType::binaryEvent || packet.type == PacketType::binaryAck)
        return error(QStringLiteral("binary socket.io packets are not supported"));

    qsizetype i = 1;
    if (i < text.size() && text[i] == u'/') {
        // A namespace with no comma runs to the end of the text, as in "1/chat", leaving neither
        // id nor data.
        const qsizetype comma = text.indexOf(u',', i);
        const qsizetype end = comma < 0 ? text.size() : comma;
        packet.nsp = text.mid(i, end - i).toString();
        i = comma < 0 ? end : comma + 1;
    }

    const qsizetype idStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    // Without digits the id stays empty, which is not the same as id 0. The length is checked
    // before the conversion, and 15 digits always fit a quint64.
    if (i > idStart) {
        if (i - idStart > maxIdDigits)
            return error(QStringLiteral("socket.io packet id too long"));
        packet.id = text.mid(idStart, i - idStart).toULongLong();
    }

    if (i < text.size()) {
        const auto data = parseJsonValue(text.mid(i));
        if (!data)
            return error(QStringLiteral("socket.io packet with invalid JSON"));
        packet.data = *data;
    }
    // Data stays undefined when nothing follows the id. Only a disconnect may look like that, so
    // the other types fail here without a payload.
    if (!validPayload(packet.type, packet.data))
        return error(QStringLiteral("socket.io packet with a payload of the wrong kind"));
    return packet;
}

ParseResult parseFrame(QStringView frame, qint64 maxPayload)
{
    if (frame.isEmpty())
        return error(QStringLiteral("empty frame"));
    // Every UTF-8 character takes one to four bytes: count only when in doubt.
    if (maxPayload > 0 && frame.size() * 3 > maxPayload) {
        // One UTF-16 unit takes at most three bytes, as a four-byte character fills two units.
        // With a limit of 1000, 333 units can reach only 999 bytes and skip the count, while 334
        // are counted.
        const qint64 size = utf8Size(frame);
        if (size > maxPayload)
            return error(QStringLiteral("frame of %1 bytes exceeds maxPayload %2").arg(size).arg(maxPayload));
    }
    const QChar typeChar = frame[0];
    if (!isDigit(typeChar) || typeChar > u'6')
        return error(QStringLiteral("unknown Engine.IO packet type"));
    Frame result;
    result.type = EngineType(typeChar.unicode() - u'0');
    const QStringView payload = frame.mid(1);
    // Fills the optional that belongs to the type: an open frame returned from here has its
    // handshake and a message frame its packet, so a caller may dereference them after looking at
    // the type.
    switch (result.type) {
    case EngineType::open: {
        auto handshake = parseHandshake(payload);
        if (auto *e = std::get_if<ParseError>(&handshake))
            return *e;
        result.handshake = std::get<Handshake>(std::move(handshake));
        break;
    }
    case EngineType::message: {
        auto packet = parsePacket(payload);
        if (auto *e = std::get_if<ParseError>(&packet))
            return *e;
        result.packet = std::get<Packet>(std::move(packet));
        break;
    }
    case EngineType::ping:
    case EngineType::pong: result.text = payload.toString(); break;
    case EngineType::close:
    case EngineType::upgrade:
    case EngineType::noop: break;
    }
    return result;
}

QString toJsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: write it as the only element of an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString encodeFrame(EngineType type, QStringView payload)
{
    return QChar(u'0' + int(type)) + payload.toString();
}

QString encodePacket(const Packet &packet)
{
    QString text;
    text += QChar(u'0' + int(EngineType::message));
    text += QChar(u'0' + int(packet.type));
    // The default namespace is left out, and parsePacket restores it because a new Packet starts
    // with "/". An event in /chat with id 3 and data ["a"] becomes 42/chat,3["a"].
    if (!packet.nsp.isEmpty() && packet.nsp != QLatin1String("/")) {
        text += packet.nsp;
        text += u',';
    }
    if (packet.id)
        text += QString::number(*packet.id);
    if (!packet.data.isUndefined())
        text += toJsonText(packet.data);
    return text;
}

} // namespace socketio
