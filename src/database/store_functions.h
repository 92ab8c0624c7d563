#pragma once

class SqliteConnection;

// SQL functions of our own, registered on the store's connection as it opens. They live in
// the connection, not in the file: the schema and the file format stay as they are.
namespace storefunctions {

// latest_rows_of_kind(rowid, grouping, kind, date, wanted kind): an aggregate that, in one
// pass over the rows, picks for every group with rows of the wanted kind the largest rowid
// among the group's rows (of any kind) at the group's latest date of that kind: dates are
// kept to the second, and of the rows in one second the last stored came last. It gives a
// JSON array of those rowids, in no particular order ("[]" without rows), or NULL when a
// value is not of the type the store writes (a grouping that is not text, a kind or date
// that is not an integer) or the rows need more memory than the function allows itself:
// the caller then answers with a plain statement.
inline constexpr const char *kLatestRowsOfKind = "latest_rows_of_kind";

// The most (group, date) pairs kept for rows of another kind seen before a later row of
// the wanted kind; past it the aggregate gives NULL.
inline constexpr int kMaxPendingDates = 20000;

void registerAll(const SqliteConnection &connection);

} // namespace storefunctions
