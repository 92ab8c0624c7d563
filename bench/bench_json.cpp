// Reading the two payloads that arrive most often: a chat message (each
// "chat:message" event, each catch-up page element) and a match. The reference
// is QJsonDocument parsing the same text alone, so the ratio is the cost of
// the strict reader on top of parsing.

#include "models/chat_message.h"
#include "models/match.h"
#include "models/model_error.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs two pairs of benchmarks, one pair for each fixed JSON text below. Both halves of a pair
// make the same QJsonDocument::fromJson call in their timed loop; the read half adds the step from
// the document's object to a model. Each loop ends in countItems, so a pair's throughput figures
// rest on the same byte count and can be compared directly.
const QByteArray kChatMessageText = QByteArrayLiteral(
    "{\"id\":\"665f1c2e8a4b3d0012a7e9f1\",\"status\":1,"
    "\"content\":\"Are you still up for ranked tonight? I can host from 21:00, bring a headset.\","
    "\"type\":0,\"conversation\":\"665f1a0b8a4b3d0012a7e901\",\"creator\":\"665e0f7d8a4b3d0012a7d3c4\","
    "\"date\":\"2024-06-04T19:42:06.381Z\",\"updatedAt\":\"2024-06-04T19:42:07.002Z\"}");

const QByteArray kMatchText = QByteArrayLiteral(
    "{\"_id\":\"665f20a18a4b3d0012a7ea10\",\"game\":\"6641b2c58a4b3d0012a6f001\",\"platform\":4,"
    "\"date\":\"2024-06-07T19:00:00.000Z\",\"user\":\"665e0f7d8a4b3d0012a7d3c4\","
    "\"inviteds\":[\"665e10a28a4b3d0012a7d3d9\",\"665e11b38a4b3d0012a7d3e7\",\"665e12c48a4b3d0012a7d3f5\"],"
    "\"title\":\"Friday ranked\",\"description\":\"Two rounds of ranked, then casual. Voice chat on.\","
    "\"duration\":120,\"joined\":[\"665e0f7d8a4b3d0012a7d3c4\",\"665e10a28a4b3d0012a7d3d9\"],"
    "\"private\":false,\"tournament\":null,\"status\":0,\"createdAt\":\"2024-06-04T20:01:53.120Z\","
    "\"lanEnabled\":true,\"blockedUsers\":[],\"updatedAt\":\"2024-06-05T08:15:00.000Z\"}");

// Called after the loop, when iterations() holds the final count. One iteration is one payload:
// 1,000 iterations over a 300-byte text report 1,000 items and 300,000 bytes.
void countItems(benchmark::State &state, const QByteArray &text)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void parseOnly(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(document.isObject());
    }
    countItems(state, text);
}

template<class T>
void parseAndRead(benchmark::State &state, const QByteArray &text)
{
    // One untimed read first: a text the model rejects ends the run with the reader's own message,
    // before any iteration, instead of throwing out of the timed loop.
    try {
        T::fromJson(QJsonDocument::fromJson(text).object());
    } catch (const ModelError &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        // Parsed anew in each iteration, as in parseOnly; moving this out of the loop would break
        // the comparison with the reference.
        const QJsonDocument document = QJsonDocument::fromJson(text);
        T model = T::fromJson(document.object());
        benchmark::DoNotOptimize(model);
    }
    countItems(state, text);
}

void chatMessageReference(benchmark::State &state)
{
    parseOnly(state, kChatMessageText);
}
void chatMessageRead(benchmark::State &state)
{
    parseAndRead<ChatMessage>(state, kChatMessageText);
}
void matchReference(benchmark::State &state)
{
    parseOnly(state, kMatchText);
}
void matchRead(benchmark::State &state)
{
    parseAndRead<Match>(state, kMatchText);
}

} // namespace

// No iteration count is fixed, so the library repeats these short loops until the timing is steady
// enough to report.
BENCHMARK(chatMessageReference)->Name("json/ChatMessage/reference");
BENCHMARK(chatMessageRead)->Name("json/ChatMessage/read");
BENCHMARK(matchReference)->Name("json/Match/reference");
BENCHMARK(matchRead)->Name("json/Match/read");
