// Parsing the frame that arrives most often: a "chat:message" event carrying a
// chat message. The reference is QJsonDocument parsing the JSON part alone
// (already UTF-8), so the ratio is what the frame parser adds on top of it:
// the UTF-8 conversion, the packet header, the checks of the payload. A third
// variant goes on to read the ChatMessage, as the event listener does.

#include "models/chat_message.h"
#include "models/model_error.h"
#include "socketio/packet_codec.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

const QByteArray kEventJson = QByteArrayLiteral(
    "[\"chat:message\",{\"id\":\"665f1c2e8a4b3d0012a7e9f1\",\"status\":1,"
    "\"content\":\"Are you still up for ranked tonight? I can host from 21:00, bring a headset.\","
    "\"type\":0,\"conversation\":\"665f1a0b8a4b3d0012a7e901\",\"creator\":\"665e0f7d8a4b3d0012a7d3c4\","
    "\"date\":\"2024-06-04T19:42:06.381Z\",\"updatedAt\":\"2024-06-04T19:42:07.002Z\"}]");

// As the websocket hands it over: text, Engine.IO message type 4, socket.io event type 2.
const QString kFrame = QStringLiteral("42") + QString::fromUtf8(kEventJson);

void countItems(benchmark::State &state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEventJson.size());
}

const socketio::Packet *packetOf(const socketio::ParseResult &result)
{
    const auto *frame = std::get_if<socketio::Frame>(&result);
    return frame && frame->packet ? &*frame->packet : nullptr;
}

void reference(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(kEventJson);
        benchmark::DoNotOptimize(document.isArray());
    }
    countItems(state);
}

void parse(benchmark::State &state)
{
    if (!packetOf(socketio::parseFrame(kFrame))) {
        state.SkipWithError("the frame does not parse");
        return;
    }
    for (auto _ : state) {
        const socketio::ParseResult result = socketio::parseFrame(kFrame);
        benchmark::DoNotOptimize(packetOf(result));
    }
    countItems(state);
}

void parseAndRead(benchmark::State &state)
{
    try {
        ChatMessage::fromJson(packetOf(socketio::parseFrame(kFrame))->data.toArray().at(1).toObject());
    } catch (const ModelError &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        const socketio::ParseResult result = socketio::parseFrame(kFrame);
        ChatMessage message = ChatMessage::fromJson(packetOf(result)->data.toArray().at(1).toObject());
        benchmark::DoNotOptimize(message);
    }
    countItems(state);
}

} // namespace

BENCHMARK(reference)->Name("socketio/chat_message_event/reference");
BENCHMARK(parse)->Name("socketio/chat_message_event/parse");
BENCHMARK(parseAndRead)->Name("socketio/chat_message_event/parse_and_read");
