/*
 * Builds and runs the SQL of one job on a borrowed connection, and collects which tables it
 * changed. Reads and writes both end in a cached statement that is checked against the session's
 * mode, bound and stepped to its end. The insert, update and delete helpers add their table to
 * m_changed after the statement succeeded, while raw SQL given to execute() records none. Texts of
 * inserts are kept per thread, since many rows share the same columns.
 */
#include "database/store_session.h"

#include "database/sqlite/sqlite_connection.h"
#include "database/store_error.h"

#include <QHash>
#include <QStringList>

StoreSession::StoreSession(const SqliteConnection &connection, Mode mode)
    : m_connection(connection)
    , m_mode(mode)
{
}

QList<SqlRow> StoreSession::select(const QString &sql, const QList<SqlValue> &params) const
{
    const SqliteStatementUse statement = m_connection.cached(sql);
    // SQLite judges the prepared statement, not its wording, and nothing has run yet, so a refusal
    // leaves the database untouched.
    if (m_mode == Mode::read && !statement->isReadOnly())
        requireWrite(sql);
    statement->bindAll(params);
    return readRows(*statement);
}

qint64 StoreSession::execute(const QString &sql, const QList<SqlValue> &params)
{
    const SqliteStatementUse statement = m_connection.cached(sql);
    if (m_mode == Mode::read && !statement->isReadOnly())
        requireWrite(sql);
    statement->bindAll(params);
    while (statement->step()) {}
    return m_connection.changes();
}

qint64 StoreSession::lastInsertRowId() const
{
    return m_connection.lastInsertRowId();
}

void StoreSession::requireWrite(const QString &what) const
{
    // Writes must go through a write job so that the live queries learn of them.
    throw StoreStateError(QStringLiteral("StoreSession: a read job may not change the database: ") + what);
}

QList<SqlRow> StoreSession::selectPage(const SqlTable &table, qint64 limit, qint64 offset) const
{
    // SQLite takes a negative LIMIT as no limit at all; clamping turns -1 into 0, an empty page.
    // The fixed order keeps successive pages from overlapping while the table stays the same.
    return select(plainSelect(table, QStringLiteral("ORDER BY rowid LIMIT ? OFFSET ?")),
                  {qMax<qint64>(0, limit), qMax<qint64>(0, offset)});
}

qint64 StoreSession::countRows(const SqlTable &table) const
{
    const QList<SqlRow> rows = select(QStringLiteral("SELECT COUNT(*) AS \"count\" FROM ") + table.fromClause());
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("count")).integer();
}

QString StoreSession::plainSelect(const SqlTable &table, const QString &clauses)
{
    QString sql = QStringLiteral("SELECT * FROM ") + table.fromClause();
    if (!clauses.isEmpty())
        sql += QLatin1Char(' ') + clauses;
    return sql;
}

namespace {

// What an INSERT's text depends on: the table, the columns given and whether it updates.
struct InsertShape {
    // Compared and hashed by address, so a table's schema must stay at one address for as long as
    // the cache lives.
    const TableSchema *schema = nullptr;
    bool upsert = false;
    QStringList columns;

    friend bool operator==(const InsertShape &, const InsertShape &) = default;
};

// Equal shapes must hash equally, so this covers the same three fields as operator==. The order of
// the columns counts in both.
size_t qHash(const InsertShape &shape, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(shape.schema), shape.upsert, shape.columns);
}

QString insertSql(const SqlTable &table, const QStringList &columns, bool upsert)
{
    QStringList names;
    QStringList placeholders;
    QStringList updates;
    for (const QString &column : columns) {
        names << quoted(column);
        placeholders << QStringLiteral("?");
        // In SQLite "excluded" is the row that could not be inserted. Leaving out the quoting,
        // columns id and n end in: ON CONFLICT (id) DO UPDATE SET id = excluded.id, n =
        // excluded.n.
        updates << quoted(column) + QStringLiteral(" = ") + quoted(QStringLiteral("excluded")) + QLatin1Char('.')
                + quoted(column);
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table.tableName());
    // SQL has no empty column list, so a row without given values needs this form; it takes no ON
    // CONFLICT part either, which the check on updates ensures.
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (upsert && !updates.isEmpty()) {
        sql += QStringLiteral(" ON CONFLICT (") + quoted(QStringLiteral("id")) + QStringLiteral(") DO UPDATE SET ")
            + updates.join(QStringLiteral(", "));
    }
    return sql;
}

// A burst writes thousands of rows of one shape: the text is made once per shape. The
// shapes are few (a table's optional columns in or out), so the cache stays small; per
// thread, as every connection's jobs run on their own thread.
const QString &cachedInsertSql(const SqlTable &table, QStringList columns, bool upsert)
{
    thread_local QHash<InsertShape, QString> cache;
    InsertShape shape{&table.tableSchema(), upsert, std::move(columns)};
    auto found = cache.constFind(shape);
    if (found == cache.cend()) {
        constexpr qsizetype kMostShapes = 256;
        // Emptying the whole cache only costs building the texts again.
        if (cache.size() >= kMostShapes)
            cache.clear();
        // Built before shape is moved into the cache, as it reads shape.columns.
        QString sql = insertSql(table, shape.columns, upsert);
        found = cache.insert(std::move(shape), std::move(sql));
    }
    // The reference lasts only until the next call on this thread, which may clear the cache or
    // move its entries.
    return *found;
}

} // namespace

qint64 StoreSession::insertValues(const SqlTable &table, const RecordText &recordText, const ColumnValues &values,
                                  bool upsert)
{
    // Checked here as well as in execute(), so that a read session is refused before the record is
    // examined.
    if (m_mode == Mode::read)
        requireWrite(QStringLiteral("insert into ") + table.tableName());
    // Refused before any SQL runs.
    table.checkWrite(recordText, values, true);
    if (upsert && !table.hasIdPrimaryKey())
        throw StoreStateError(QStringLiteral("StoreSession: table %1 has no key to update on").arg(table.tableName()));

    QStringList columns;
    QList<SqlValue> params;
    columns.reserve(values.size());
    params.reserve(values.size());
    // One loop fills both lists, so the n-th placeholder gets the n-th column's value.
    for (const auto &[column, value] : values) {
        columns << column;
        params << value;
    }
    execute(cachedInsertSql(table, std::move(columns), upsert), params);
    m_changed.insert(table.tableName());
    // An upsert that ended as an UPDATE does not set this number; it is then still that of an
    // earlier insert.
    return m_connection.lastInsertRowId();
}

qint64 StoreSession::updateValues(const SqlTable &table, const RecordText &recordText, const ColumnValues &values,
                                  const QString &where, const QList<SqlValue> &params)
{
    if (m_mode == Mode::read)
        requireWrite(QStringLiteral("update of ") + table.tableName());
    table.checkWrite(recordText, values, false);
    // SET cannot be empty in SQL. Nothing runs, and the table is not recorded as changed.
    if (values.isEmpty())
        return 0;
    QStringList sets;
    QList<SqlValue> allParams;
    for (const auto &[column, value] : values) {
        sets << quoted(column) + QStringLiteral(" = ?");
        allParams << value;
    }
    // Placeholders are numbered from left to right: "SET a = ?, b = ? WHERE id = ?" takes a, b,
    // then id, so the condition's values come last.
    allParams << params;
    QString sql = QStringLiteral("UPDATE ") + quoted(table.tableName()) + QStringLiteral(" SET ")
        + sets.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    const qint64 changed = execute(sql, allParams);
    // Recorded even when no row matched the condition.
    m_changed.insert(table.tableName());
    return changed;
}

// An empty where deletes every row, which deleteAll relies on. The mode is checked in execute(),
// so a read session throws before the table is recorded.
qint64 StoreSession::deleteWhere(const SqlTable &table, const QString &where, const QList<SqlValue> &params)
{
    QString sql = QStringLiteral("DELETE FROM ") + quoted(table.tableName());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    const qint64 deleted = execute(sql, params);
    m_changed.insert(table.tableName());
    return deleted;
}

qint64 StoreSession::deleteAll(const SqlTable &table)
{
    return deleteWhere(table, {});
}

void StoreSession::markChanged(const QString &table)
{
    m_changed.insert(table);
    // Stays set for the rest of the session, and tells a forced mark apart from the tables
    // recorded by writes.
    m_forced = true;
}
