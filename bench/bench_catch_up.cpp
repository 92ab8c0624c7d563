// Catch-up: 10,000 messages missed while offline (over 4 conversations) fetched from
// the test backend in pages of 50 (GET /messages/sync-from) and stored, end to end,
// through ChatRepository::syncMessagesFromLatest: the time runs until the last page
// has been stored and the catch-up has cleared "lastSyncDate". The reference writes
// the same rows as the ingest one does: one transaction, one prepared INSERT.

#include "raw_insert_reference.h"
#include "realtime_bench.h"

#include "database/tables/chat_message_table.h"
#include "repositories/chat_repository.h"
#include "services/messages_service.h"

#include <benchmark/benchmark.h>

using namespace benchrt;

namespace {

constexpr int kConversations = 4;
const QDateTime kConfirmedAt(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);

QJsonArray missed(int count, int = 0)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i) {
        const int c = i % kConversations;
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("b-%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {QStringLiteral("creator"), peerId(c)},
                                {QStringLiteral("conversation"), conversationId(c)},
                                {QStringLiteral("content"), QStringLiteral("missed while away %1").arg(i)},
                                {QStringLiteral("date"), isoDateText(kConfirmedAt.addSecs(i))}});
    }
    return list;
}

void addMissed(Client &c, int count)
{
    // In parts: the control API takes bodies of up to 1 MB.
    const QJsonArray all = missed(count);
    for (qsizetype from = 0; from < all.size(); from += 2000) {
        QJsonArray part;
        for (qsizetype i = from; i < std::min<qsizetype>(from + 2000, all.size()); ++i)
            part.append(all.at(i));
        c.backend.addMessages(part);
    }
}

void catchUpRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    Client *c = clientOrSkip(state, kConversations);
    if (!c)
        return;
    const QString lastSync = QString::fromLatin1(securekeys::lastSyncDate);
    for (auto _ : state) {
        state.PauseTiming();
        c->resetBackend();
        c->resetStore();
        // The newest confirmed row the catch-up starts after.
        ChatMessageCompanion seen;
        seen.id = QStringLiteral("s-0");
        seen.status = ChatMessageStatus::delivered;
        seen.content = QStringLiteral("last seen");
        seen.conversation = conversationId(0);
        seen.creator = peerId(0);
        seen.date = kConfirmedAt;
        seen.type = ChatMessageType::user;
        seen.sendState = SendState::confirmed;
        wait(AppDatabase::instance().insertOrUpdate(seen));
        addMissed(*c, count);
        c->storage->setValue(lastSync, isoDateText(kConfirmedAt));
        state.ResumeTiming();
        wait(RepositoryHub::instance().chatRepository().syncMessagesFromLatest());
        const bool done = until([c, &lastSync] { return c->storage->value(lastSync).value_or(QString()).isEmpty(); });
        state.PauseTiming();
        const qint64 stored = c->storedMessages();
        state.ResumeTiming();
        if (!done || stored != count + 1) {
            state.SkipWithError("the catch-up did not store every missed message");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// The same pages asked for one after the other and only decoded: the chain of round trips
// alone, which the catch-up cannot go below (a page starts where the one before ended).
QCoro::Task<> fetchEveryPage(qint64 &fetched)
{
    const MessagesService service;
    QDateTime from = kConfirmedAt;
    for (;;) {
        const QList<ChatMessage> page = co_await service.syncMessagesFrom(from);
        fetched += page.size();
        if (page.size() < ChatRepository::pageSize)
            co_return;
        from = page.constLast().date.toUTC();
    }
}

void roundTripsRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    Client *c = clientOrSkip(state, kConversations);
    if (!c)
        return;
    c->resetBackend();
    addMissed(*c, count);
    for (auto _ : state) {
        qint64 fetched = 0;
        wait(fetchEveryPage(fetched));
        if (fetched != count) {
            state.SkipWithError("the pages did not hold every missed message");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void roundTrips(benchmark::State &state)
{
    benchwait::guarded(state, roundTripsRun);
}

void reference(benchmark::State &state)
{
    rawInsertReference(state, missed);
}

void catchUp(benchmark::State &state)
{
    benchwait::guarded(state, catchUpRun);
}

} // namespace

BENCHMARK(reference)->Name("catch_up/reference")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(roundTrips)
    ->Name("catch_up/round_trips")
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(catchUp)->Name("catch_up/sync_from")->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
