// Ingest: N messages of other users (N = 1,000 and 10,000, over 4 conversations)
// pushed by the test backend as "chat:message" to the real socket listener, which
// writes each into the SQLite store; the time runs from the push until the live
// query of the open conversation (its newest 50 with their creators) has delivered
// the last one. The reference writes the same rows into the same table on a file of
// its own, one transaction, one prepared INSERT, through the sqlite3 C API.

#include "realtime_bench.h"

#include "database/chat_message_with_user.h"
#include "database/tables/chat_message_table.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <sqlite3.h>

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
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("r%1-m%2").arg(roundIndex).arg(i, 6, 10, QLatin1Char('0'))},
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
            {[newest](QList<ChatMessageWithUser> rows) { *newest = rows.isEmpty() ? QString() : rows.first().message.id; },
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
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(AppDatabase::kFileName));
    // The schema as the store creates it.
    {
        AppDatabase schema(DatabaseServer::start(path));
        wait(schema.read([](StoreSession &session) { return session.select(QStringLiteral("SELECT 1 AS one")).size(); }));
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const char *sql = "INSERT INTO \"chat_message\" (\"id\", \"status\", \"content\", \"conversation\", \"creator\", \"date\","
                      " \"updated_at\", \"parent_message\", \"type\", \"pending\") VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)";
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    int roundIndex = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM \"chat_message\"", nullptr, nullptr, nullptr);
        const QJsonArray messages = round(count, roundIndex++);
        std::vector<std::array<QByteArray, 4>> rows;
        std::vector<qint64> dates;
        for (const QJsonValue &v : messages) {
            const QJsonObject m = v.toObject();
            rows.push_back({m.value(QLatin1String("id")).toString().toUtf8(), m.value(QLatin1String("content")).toString().toUtf8(),
                            m.value(QLatin1String("conversation")).toString().toUtf8(),
                            m.value(QLatin1String("creator")).toString().toUtf8()});
            dates.push_back(parseIsoDateTime(m.value(QLatin1String("date")).toString())->toMSecsSinceEpoch());
        }
        state.ResumeTiming();
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (std::size_t i = 0; ok && i < rows.size(); ++i) {
            sqlite3_bind_text(insert, 1, rows[i][0].constData(), int(rows[i][0].size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, 1);
            sqlite3_bind_text(insert, 3, rows[i][1].constData(), int(rows[i][1].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, rows[i][2].constData(), int(rows[i][2].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, rows[i][3].constData(), int(rows[i][3].size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 6, dates[i]);
            sqlite3_bind_int(insert, 7, 0);
            sqlite3_bind_int(insert, 8, 0);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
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
BENCHMARK(listener)->Name("ingest/listener")->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
