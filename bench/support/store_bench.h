#pragma once

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace benchstore {

// Steps a bound statement to its end, reading every value as the store reads them (text as
// text, the rest as integers), then resets it; the rows it gave.
inline int readEveryValue(sqlite3_stmt *statement)
{
    int rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
        }
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

// The store sizes the store benchmarks run at: messages and conversations, 200 messages per
// conversation, so the growth with the whole table shows apart from a conversation's size.
inline void storeSizes(benchmark::internal::Benchmark *b)
{
    for (const int messages : {10000, 30000, 100000, 300000})
        b->Args({messages, messages / 200});
}

} // namespace benchstore
