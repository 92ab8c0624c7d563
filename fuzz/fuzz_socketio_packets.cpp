// Fuzzes the socket.io frame parser with what a websocket hands over: the input
// as UTF-8 text, and (even sizes) the same bytes as raw UTF-16, so unpaired
// surrogates reach it too. Each frame is parsed under a small and a large
// maxPayload. Besides crashes and sanitizer reports, a finding is: a frame
// accepted over its byte limit, a frame the small limit accepts and the large
// one refuses, or a packet whose encoding does not parse back to the same packet.

#include "fuzz_support.h"

#include "socketio/packet_codec.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace socketio;

namespace {

constexpr qint64 kSmallPayload = 64;
constexpr qint64 kLargePayload = defaultMaxPayload;

void checkRoundTrip(const Frame &frame, const QString &input)
{
    if (frame.packet) {
        const Packet &packet = *frame.packet;
        const QString encoded = encodePacket(packet);
        const ParseResult again = parseFrame(encoded, 0);
        const auto *parsed = std::get_if<Frame>(&again);
        if (!parsed || !parsed->packet)
            fuzzFinding(QStringLiteral("the encoding \"%1\" of \"%2\" does not parse: %3")
                            .arg(encoded.left(200), input.left(200),
                                 parsed ? QStringLiteral("no packet") : std::get<ParseError>(again).reason));
        const Packet &back = *parsed->packet;
        if (back.type != packet.type || back.nsp != packet.nsp || back.id != packet.id || back.data != packet.data)
            fuzzFinding(QStringLiteral("\"%1\" encodes to \"%2\", which parses to another packet")
                            .arg(input.left(200), encoded.left(200)));
    } else if (frame.type == EngineType::ping || frame.type == EngineType::pong) {
        const ParseResult again = parseFrame(encodeFrame(frame.type, frame.text), 0);
        const auto *parsed = std::get_if<Frame>(&again);
        if (!parsed || parsed->type != frame.type || parsed->text != frame.text)
            fuzzFinding(QStringLiteral("the probe \"%1\" does not encode back").arg(input.left(200)));
    }
}

void checkFrame(const QString &input)
{
    const qint64 bytes = input.toUtf8().size();
    const ParseResult small = parseFrame(input, kSmallPayload);
    const ParseResult large = parseFrame(input, kLargePayload);
    const auto *smallFrame = std::get_if<Frame>(&small);
    const auto *largeFrame = std::get_if<Frame>(&large);
    if (smallFrame && bytes > kSmallPayload)
        fuzzFinding(QStringLiteral("a frame of %1 bytes passed maxPayload %2").arg(bytes).arg(kSmallPayload));
    if (smallFrame && !largeFrame)
        fuzzFinding(QStringLiteral("\"%1\" passes maxPayload %2 but not %3: %4")
                        .arg(input.left(200))
                        .arg(kSmallPayload)
                        .arg(kLargePayload)
                        .arg(std::get<ParseError>(large).reason));
    if (const auto *error = std::get_if<ParseError>(&large); error && error->reason.isEmpty())
        fuzzFinding(QStringLiteral("a parse error without a reason"));
    if (largeFrame)
        checkRoundTrip(*largeFrame, input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    checkFrame(QString::fromUtf8(input));
    if (size % 2 == 0)
        checkFrame(QString(reinterpret_cast<const QChar *>(input.constData()), input.size() / 2));
    return 0;
}
