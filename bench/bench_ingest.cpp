// Ingest: N messages of other users (N = 1,000 to 300,000, over 4 conversations)
// pushed by the test backend (its burst control, stored there before the time starts) as
// "chat:message" to the real socket listener, which writes them into the SQLite store; the
// time runs from the push until the live query of the open conversation (its newest 50 with
// their creators) has delivered the last one, every message is stored (past the listener's
// queue bound some come through the catch-up) and the listener's work is over. The
// reference writes the same rows into the same table on a file of its own, one
// transaction, one prepared INSERT, through the sqlite3 C API.

#include "raw_insert_reference.h"
#include "realtime_bench.h"

#include "database/chat_message_with_user.h"
#include "database/tables/chat_message_table.h"
#include "realtime/listener_work.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

using namespace benchrt;

namespace {

constexpr int kConversations = 4;
constexpr int kPage = 50;
const QDateTime kFirstDate(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Message i of a round: conversation i % 4, 1 ms after the one before, so the last one is
// the newest of every conversation. These are the rows the backend's burst control makes.
QString roundPrefix(int roundIndex)
{
    return QStringLiteral("r%1").arg(roundIndex);
}

QJsonArray round(int count, int roundIndex)
{
    QJsonArray list;
    const QDateTime start = kFirstDate.addDays(roundIndex);
    for (int i = 0; i < count; ++i) {
        const int c = i % kConversations;
        list.append(QJsonObject{{QStringLiteral("id"), roundPrefix(roundIndex) + QStringLiteral("-%1").arg(i)},
                                {QStringLiteral("creator"), peerId(c)},
                                {QStringLiteral("conversation"), conversationId(c)},
                                {QStringLiteral("content"), QStringLiteral("burst message %1 of %2").arg(i).arg(count)},
                                {QStringLiteral("date"), isoDateText(start.addMSecs(i))}});
    }
    return list;
}

// Stages the round in the backend's burst control (stored there, not pushed yet): one request,
// whatever the count, so the backend's own writes stay out of the time.
void stageRound(Client &c, int count, int roundIndex)
{
    QJsonArray conversations;
    QJsonArray creators;
    for (int i = 0; i < kConversations; ++i) {
        conversations.append(conversationId(i));
        creators.append(peerId(i));
    }
    c.backend.control("POST", QStringLiteral("/chat/burst"),
                      {{QStringLiteral("count"), count},
                       {QStringLiteral("conversations"), conversations},
                       {QStringLiteral("creators"), creators},
                       {QStringLiteral("prefix"), roundPrefix(roundIndex)},
                       {QStringLiteral("start"), isoDateText(kFirstDate.addDays(roundIndex))},
                       {QStringLiteral("staged"), true}});
}

void pushStaged(Client &c)
{
    c.backend.control("POST", QStringLiteral("/chat/burst/push"), {});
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
        const int thisRound = roundIndex++;
        const QString lastId = roundPrefix(thisRound) + QStringLiteral("-%1").arg(count - 1);
        auto newest = std::make_shared<QString>();
        auto failed = std::make_shared<bool>(false);
        WatchStream stream = RepositoryHub::instance().chatRepository().watchRoomMessages(
            open, kPage,
            {[newest](QList<ChatMessageWithUser> rows) {
                 *newest = rows.isEmpty() ? QString() : rows.first().message.id;
             },
             [failed](std::exception_ptr) { *failed = true; }});
        stageRound(*c, count, thisRound);
        until([newest] { return false; }, 50);
        state.ResumeTiming();
        pushStaged(*c);
        const bool delivered = until([newest, failed, &lastId] { return *failed || *newest == lastId; });
        if (!delivered || *failed) {
            state.SkipWithError("the last message was not delivered by the live query");
            break;
        }
        state.PauseTiming();
        qint64 stored = c->storedMessages();
        state.ResumeTiming();
        if (stored < count) {
            // Past the queue's bound (50,000) the socket's messages are dropped and fetched again
            // once the queue drains: the time runs until the catch-up has stored them too.
            QElapsedTimer sinceCount;
            sinceCount.start();
            until([&] {
                if (sinceCount.elapsed() < 50)
                    return false;
                sinceCount.restart();
                stored = c->storedMessages();
                return stored >= count;
            });
        }
        // And until the listener's work is over: the catch-up may have stored a message the queue
        // still holds, and a write of this round after the next one's reset would be counted there.
        ListenerWork &work = ListenerWork::of(*c->service);
        if (!until([&work] { return work.running() == 0; })) {
            state.SkipWithError("the listener's work did not end");
            break;
        }
        state.PauseTiming();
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

void counts(benchmark::internal::Benchmark *b)
{
    for (const int count : {1000, 10000, 30000, 100000, 300000})
        b->Arg(count);
}

} // namespace

BENCHMARK(reference)->Name("ingest/reference")->Apply(counts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(listener)
    ->Name("ingest/listener")
    ->Apply(counts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
