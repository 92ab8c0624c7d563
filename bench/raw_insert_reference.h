/*
 * Measures what SQLite alone takes to insert a batch of chat messages, as a floor for the realtime
 * benchmarks. The store first creates its schema in a temporary file, then a plain SQLite
 * connection takes over that file. Each round empties the table and converts the JSON batch with
 * the clock paused, so the timed part is BEGIN, the inserts and COMMIT. A failed step ends the run
 * with SQLite's message.
 */
#pragma once

#include "realtime_bench.h"

#include "models/iso_date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <array>
#include <functional>
#include <vector>

namespace benchrt {

// The reference of the realtime benchmarks: the rows of messages(count, round) written
// into "chat_message" of a store file of its own, one transaction, one prepared INSERT,
// through the sqlite3 C API.
inline void rawInsertReference(benchmark::State &state, const std::function<QJsonArray(int, int)> &messages)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(AppDatabase::kFileName));
    // The schema as the store creates it.
    {
        // The awaited read makes the store open the file; its result is not used. The block ends
        // the store object before SQLite opens the same file below.
        AppDatabase schema(DatabaseServer::start(path));
        wait(schema.read(
            [](StoreSession &session) { return session.select(QStringLiteral("SELECT 1 AS one")).size(); }));
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    // Two columns are fixed to NULL, so the eight parameters skip them: 6 is the date, 7 the type
    // and 8 the send state.
    const char *sql
        = "INSERT INTO \"chat_message\" (\"id\", \"status\", \"content\", \"conversation\", \"creator\", \"date\","
          " \"updated_at\", \"parent_message\", \"type\", \"send_state\") VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)";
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
        const QJsonArray batch = messages(count, roundIndex++);
        // Holds id, content, conversation and creator in that order. SQLITE_STATIC makes SQLite
        // read these bytes without copying them, so the rows must stay unchanged until their
        // insert has been stepped.
        std::vector<std::array<QByteArray, 4>> rows;
        std::vector<qint64> dates;
        for (const QJsonValue &v : batch) {
            const QJsonObject m = v.toObject();
            rows.push_back({m.value(QLatin1String("id")).toString().toUtf8(),
                            m.value(QLatin1String("content")).toString().toUtf8(),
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
            sqlite3_bind_int(insert, 8, 2); // confirmed
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before it can be bound and run again.
            sqlite3_reset(insert);
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    // The statement goes first, because sqlite3_close() refuses a connection that still has one.
    // Closing also rolls back a transaction left open by a failed round.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

} // namespace benchrt
