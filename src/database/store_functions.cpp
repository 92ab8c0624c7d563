/*
 * Adds an aggregate to SQLite that picks one rowid per grouping in a single pass, whatever order
 * the rows come in. SQLite calls latestRowsStep for each row and latestRowsFinal at the end; both
 * reach the same LatestRows through a pointer kept in SQLite's aggregate memory. Rows of other
 * kinds wait in a group until a wanted row reaches their date or passes it.
 */
#include "database/store_functions.h"

#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"

#include <sqlite3.h>

#include <map>
#include <string>
#include <unordered_map>

namespace storefunctions {

namespace {

struct Group {
    bool hasWanted = false;
    sqlite3_int64 latest = 0;
    sqlite3_int64 best = 0;
    // Rows of another kind later than the latest wanted date so far: date -> largest rowid.
    // One of them is the answer should a wanted row come at its date.
    std::map<sqlite3_int64, sqlite3_int64> pending;
};

struct LatestRows {
    std::unordered_map<std::string, Group> groups;
    // The sum of the sizes of all groups' pending maps, so the limit holds for the whole aggregate
    // and not per group.
    int pendingDates = 0;
    bool unusable = false;
};

void keepLarger(sqlite3_int64 &slot, sqlite3_int64 rowid)
{
    if (rowid > slot)
        slot = rowid;
}

void latestRowsStep(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto **slot = static_cast<LatestRows **>(sqlite3_aggregate_context(context, sizeof(LatestRows *)));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // SQLite zeroes this memory when it first hands it out, so a null pointer marks the first row.
    if (!*slot)
        *slot = new LatestRows;
    LatestRows &state = **slot;
    if (state.unusable || argc != 5)
        return;
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_type(argv[1]) != SQLITE_TEXT
        || sqlite3_value_type(argv[2]) != SQLITE_INTEGER || sqlite3_value_type(argv[3]) != SQLITE_INTEGER
        || sqlite3_value_type(argv[4]) != SQLITE_INTEGER) {
        state.unusable = true;
        return;
    }
    const sqlite3_int64 rowid = sqlite3_value_int64(argv[0]);
    const auto *key = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const std::string grouping(key, std::size_t(sqlite3_value_bytes(argv[1])));
    const bool wanted = sqlite3_value_int64(argv[2]) == sqlite3_value_int64(argv[4]);
    const sqlite3_int64 date = sqlite3_value_int64(argv[3]);

    // With wanted kind 1, the row (rowid 7, kind 2, date 50) waits; (5, 1, 50) sets latest to 50
    // and best to 5, raised to 7 by the waiting row; (9, 2, 40) is dropped; (4, 1, 60) starts
    // again with best 4.
    Group &group = state.groups[grouping];
    if (group.hasWanted && date == group.latest) {
        keepLarger(group.best, rowid);
    } else if (group.hasWanted && date < group.latest) {
        return;
    } else if (wanted) {
        // A new latest wanted date: the earlier rows of other kinds at it take part.
        group.hasWanted = true;
        group.latest = date;
        group.best = rowid;
        // Everything up to and including this date goes: latest never falls, so those dates cannot
        // matter again. The shared count is lowered before the erase, while the entries can still
        // be walked.
        const auto end = group.pending.upper_bound(date);
        const auto atDate = group.pending.find(date);
        if (atDate != group.pending.end())
            keepLarger(group.best, atDate->second);
        for (auto it = group.pending.begin(); it != end; ++it)
            --state.pendingDates;
        group.pending.erase(group.pending.begin(), end);
    } else {
        const auto [it, added] = group.pending.try_emplace(date, rowid);
        if (added) {
            if (++state.pendingDates > kMaxPendingDates)
                state.unusable = true;
        } else {
            keepLarger(it->second, rowid);
        }
    }
}

void latestRowsFinal(sqlite3_context *context)
{
    // Size 0 allocates nothing, so without any row the slot is null and the result is "[]".
    auto **slot = static_cast<LatestRows **>(sqlite3_aggregate_context(context, 0));
    LatestRows *state = slot ? *slot : nullptr;
    if (state && state->unusable) {
        sqlite3_result_null(context);
    } else {
        std::string json = "[";
        if (state) {
            for (const auto &[grouping, group] : state->groups) {
                if (!group.hasWanted)
                    continue;
                if (json.size() > 1)
                    json += ',';
                json += std::to_string(group.best);
            }
        }
        json += ']';
        sqlite3_result_text(context, json.data(), int(json.size()), SQLITE_TRANSIENT);
    }
    // SQLite frees only the memory holding the pointer; the state itself is released here, on the
    // NULL path too.
    delete state;
}

} // namespace

void registerAll(const SqliteConnection &connection)
{
    // SQLITE_DIRECTONLY bars the function from views, triggers and other parts of the schema, so
    // the file cannot come to depend on it.
    const int rc = sqlite3_create_function_v2(connection.handle(), kLatestRowsOfKind, 5,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, nullptr,
                                              latestRowsStep, latestRowsFinal, nullptr);
    if (rc != SQLITE_OK) {
        throw SqliteError(QStringLiteral("AppDatabase: cannot register ") + QLatin1String(kLatestRowsOfKind), rc, rc);
    }
}

} // namespace storefunctions
