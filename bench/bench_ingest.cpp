// Ingest: N messages of other users (N = 1,000 and 10,000, over 4 conversations)
// pushed by the test backend as "chat:message" to the real socket listener, which
// writes each into the SQLite store; the time runs from the push until the live
// query of the open conversation (its newest 50 with their creators) has delivered
// the last one. The reference writes the same rows into the same table on a file of
// its own, one transaction, one prepared INSERT, through the sqlite3 C API.

#include "raw_insert_reference.h"
#include "realtime_bench.h"

#include "database/chat_message_with_user.h"
#include "database/tables/chat_message_table.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

using namespace benchrt;

namespace {

constexpr int kConversations = 4;
constexpr int kPage = 50;
const QDateTime kFirstDate(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Message i of a round: conversation i % 4, one second after the one before, so the
// last one is the newest of every conversation.
QJsonArray round(int count, int roundIndex)
{
    QJsonArray list;
    const QDateTime start = kFirstDate.addDays(roundIndex);
    for (int i = 0; i < count; ++i) {
        const int c = i % kConversations;
        list.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("r%1-m%2").arg(roundIndex).arg(i, 6, 10, QLatin1Char('0'))},
            {QStringLiteral("creator"), peerId(c)},
            {QStringLiteral("conversation"), conversationId(c)},
            {QStringLiteral("content"), QStringLiteral("Are you still up for ranked tonight? (%1)").arg(i)},
            {QStringLiteral("date"), isoDateText(start.addSecs(i))}});
    }
    return list;
}

void listenerRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    Client *c = clientOrSkip(state, kConversations);
    if (!c)
        return;
    // The last message goes to the open conversation.
    const QString open = conversationId((count - 1) % kConversations);
    c->service->setCurrentRoom(open);
    int roundIndex = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->resetBackend();
        c->resetStore();
        const QJsonArray messages = round(count, roundIndex++);
        const QString lastId = messages.last().toObject().value(QLatin1String("id")).toString();
        auto newest = std::make_shared<QString>();
        auto failed = std::make_shared<bool>(false);
        WatchStream stream = RepositoryHub::instance().chatRepository().watchRoomMessages(
            open, kPage,
            {[newest](QList<ChatMessageWithUser> rows) {
                 *newest = rows.isEmpty() ? QString() : rows.first().message.id;
             },
             [failed](std::exception_ptr) { *failed = true; }});
        until([newest] { return false; }, 50);
        state.ResumeTiming();
        c->backend.addMessages(messages, true);
        const bool delivered = until([newest, failed, &lastId] { return *failed || *newest == lastId; });
        if (!delivered || *failed) {
            state.SkipWithError("the last message was not delivered by the live query");
            break;
        }
        state.PauseTiming();
        const qint64 stored = c->storedMessages();
        stream.cancel();
        state.ResumeTiming();
        if (stored != count) {
            state.SkipWithError("not every message was stored");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void referenceRun(benchmark::State &state)
{
    rawInsertReference(state, round);
}

void listener(benchmark::State &state)
{
    benchwait::guarded(state, listenerRun);
}

void reference(benchmark::State &state)
{
    benchwait::guarded(state, referenceRun);
}

} // namespace

BENCHMARK(reference)->Name("ingest/reference")->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(listener)
    ->Name("ingest/listener")
    ->Arg(1000)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
