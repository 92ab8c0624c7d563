/*
 * Wraps SQLite's C API in owning objects and turns its error codes into thrown SqliteErrors. A
 * query takes a statement for its text from the connection's cache, binds all values, steps to the
 * end and copies the rows out; the end of the SqliteStatementUse then resets the statement for the
 * next caller. SqliteTransaction sends its BEGIN, COMMIT and ROLLBACK down the same path.
 * Statements, uses and transactions hold plain pointers or references into the connection, so it
 * must outlive them.
 */
#include "database/sqlite/sqlite_connection.h"

#include "database/store_error.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"

#include <sqlite3.h>

namespace {

// With a handle this is the text of the connection's latest failed call, so it must be read before
// another SQLite call replaces it; without one only the code's general text is left.
QString errorText(sqlite3 *db, int code)
{
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return QString::fromUtf8(message ? message : sqlite3_errstr(code));
}

[[noreturn]] void failOn(sqlite3 *db, const QString &what, int code)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    // The low byte of a result is its primary code: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff gives
    // 19 (SQLITE_CONSTRAINT), while the extended code keeps the 2067.
    throw SqliteError(what + QStringLiteral(": ") + errorText(db, code), code & 0xff, extended);
}

// A null or empty text passes. A comment does not: after "SELECT 1;" a trailing "-- x" counts as
// more text.
bool onlyBlanksOrSemicolons(const char *text)
{
    for (; text && *text; ++text) {
        const char c = *text;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';')
            return false;
    }
    return true;
}

} // namespace

SqliteStatement::SqliteStatement(const SqliteConnection &connection, const QString &sql)
    : m_db(connection.handle())
    , m_sql(sql)
{
    // Held in a variable because tail points into these bytes and is read after the prepare.
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_statement, &tail);
    if (rc != SQLITE_OK)
        failOn(m_db, QStringLiteral("cannot prepare \"") + sql + QLatin1Char('"'), rc);
    // SQLite reports success but gives no statement for a text that is empty or holds only a
    // comment.
    if (!m_statement)
        throw SqliteError(QStringLiteral("empty statement"), SQLITE_MISUSE, SQLITE_MISUSE);
    // One statement per text: a second one would run unseen and unbound.
    if (!onlyBlanksOrSemicolons(tail)) {
        // A constructor that throws never reaches its destructor, so the statement is finalized by
        // hand.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw SqliteError(QStringLiteral("more than one statement in \"") + sql + QLatin1Char('"'), SQLITE_MISUSE,
                          SQLITE_MISUSE);
    }
}

SqliteStatement::~SqliteStatement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

// The source is left with null pointers, so its destructor finalizes nothing and the statement
// keeps a single owner.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_sql(std::move(other.m_sql))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this check a self-assignment would finalize the statement and then keep the dead
    // pointer.
    if (this != &other) {
        if (m_statement)
            sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void SqliteStatement::fail(const QString &what, int code) const
{
    failOn(m_db, what + QStringLiteral(" (\"") + m_sql + QStringLiteral("\")"), code);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_statement);
}

// The statement must not be in mid-run: SQLite then refuses the binding with SQLITE_MISUSE, which
// is thrown like other failures.
void SqliteStatement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case SqlValue::Type::null: rc = sqlite3_bind_null(m_statement, index); break;
    case SqlValue::Type::integer: rc = sqlite3_bind_int64(m_statement, index, value.integer()); break;
    case SqlValue::Type::real: rc = sqlite3_bind_double(m_statement, index, value.real()); break;
    case SqlValue::Type::text: {
        const QByteArray utf8 = value.text().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this case ends,
        // long before the statement steps.
        rc = sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(QStringLiteral("cannot bind parameter %1").arg(index), rc);
}

void SqliteStatement::bindAll(const QList<SqlValue> &values)
{
    // SQLite reads an unbound parameter as NULL, so a list that is too short would otherwise run
    // with silent NULLs.
    if (values.size() != parameterCount()) {
        throw SqliteError(QStringLiteral("statement takes %1 parameters but %2 were given (\"%3\")")
                              .arg(parameterCount())
                              .arg(values.size())
                              .arg(m_sql),
                          SQLITE_RANGE, SQLITE_RANGE);
    }
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement must be reset before the connection's error text is trusted again.
    sqlite3_reset(m_statement);
    fail(QStringLiteral("statement failed"), rc);
}

void SqliteStatement::reset()
{
    // The result is ignored because it only repeats the error of the last step, which step() has
    // already thrown. A reset alone keeps the bound values, hence the separate clearing.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

// The type is that of the value in the current row, not of the column's declaration, so it can
// differ from row to row.
SqlValue SqliteStatement::column(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return SqlValue(qint64(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT: return SqlValue(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL: return SqlValue();
    default: {
        // Texts, and blobs read as their bytes in UTF-8: the schema stores no blob.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        // Asked after sqlite3_column_text, whose conversion to UTF-8 can change the number of
        // bytes.
        const int size = sqlite3_column_bytes(m_statement, column);
        return SqlValue(QString::fromUtf8(text, size));
    }
    }
}

// SQLite also counts BEGIN, COMMIT and ROLLBACK as read-only, since they write nothing by
// themselves.
bool SqliteStatement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_statement) != 0;
}

QList<SqlRow> readRows(SqliteStatement &statement)
{
    QList<SqlRow> rows;
    // Made at the first row and shared by the rows after it, so the names are stored once per
    // result.
    std::shared_ptr<const QStringList> names;
    while (statement.step()) {
        if (!names) {
            QStringList list;
            for (int i = 0; i < statement.columnCount(); ++i)
                list << statement.columnName(i);
            names = std::make_shared<const QStringList>(std::move(list));
        }
        QList<SqlValue> values;
        values.reserve(statement.columnCount());
        for (int i = 0; i < statement.columnCount(); ++i)
            values << statement.column(i);
        rows << SqlRow(names, std::move(values));
    }
    return rows;
}

SqliteConnection::SqliteConnection(const QString &path)
    : m_path(path)
{
    const int rc
        = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; its text is read first, then
        // the handle is closed here, as the destructor will not run.
        const QString text = errorText(m_db, rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(QStringLiteral("cannot open \"") + path + QStringLiteral("\": ") + text, rc & 0xff, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteConnection::~SqliteConnection()
{
    // Finalized before the close, so that it really closes the file.
    m_cache.clear();
    if (m_db && sqlite3_close_v2(m_db) != SQLITE_OK)
        appLog().warning(QStringLiteral("SqliteConnection: closing failed: ") + errorText(m_db, SQLITE_ERROR));
}

// The reset comes before the busy flag drops, so the entry is free only once it is clean. It also
// ends a SELECT left halfway, which would otherwise keep its read lock. A statement of its own has
// no flag and is finalized with m_own.
SqliteStatementUse::~SqliteStatementUse()
{
    if (m_statement)
        m_statement->reset();
    if (m_busy)
        *m_busy = false;
}

SqliteStatementUse SqliteConnection::cached(const QString &sql) const
{
    const auto found = m_cache.find(sql);
    if (found != m_cache.end()) {
        CachedStatement &entry = found->second;
        // Rebinding or resetting a busy statement would cut off the rows its current user is still
        // reading.
        if (entry.busy)
            return SqliteStatementUse(prepare(sql));
        entry.lastUse = ++m_uses;
        entry.busy = true;
        return SqliteStatementUse(entry.statement.get(), &entry.busy);
    }
    // Prepared before it is kept: a text that does not prepare is not cached.
    auto statement = std::make_unique<SqliteStatement>(prepare(sql));
    // With 64 entries one goes and the new one makes 64 again. If all 64 are busy none can go, and
    // the cache grows to 65.
    if (m_cache.size() >= std::size_t(kCacheCapacity))
        evictOne();
    CachedStatement &entry = m_cache[sql];
    entry.statement = std::move(statement);
    entry.lastUse = ++m_uses;
    entry.busy = true;
    return SqliteStatementUse(entry.statement.get(), &entry.busy);
}

void SqliteConnection::evictOne() const
{
    auto oldest = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // Busy entries are passed over because a SqliteStatementUse points into them. The smallest
        // lastUse is the one unused for longest.
        if (!it->second.busy && (oldest == m_cache.end() || it->second.lastUse < oldest->second.lastUse))
            oldest = it;
    }
    if (oldest != m_cache.end())
        m_cache.erase(oldest);
}

QList<SqlRow> SqliteConnection::query(const QString &sql, const QList<SqlValue> &params) const
{
    const SqliteStatementUse statement = cached(sql);
    statement->bindAll(params);
    // The rows are copied into the result before the use ends and resets the statement.
    return readRows(*statement);
}

qint64 SqliteConnection::execute(const QString &sql, const QList<SqlValue> &params) const
{
    const SqliteStatementUse statement = cached(sql);
    statement->bindAll(params);
    while (statement->step()) {}
    return changes();
}

// SQLite counts the latest INSERT, UPDATE or DELETE, without rows changed by triggers or foreign
// key actions; other statements leave the number as it was.
qint64 SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

qint64 SqliteConnection::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

int SqliteConnection::userVersion() const
{
    const QList<SqlRow> rows = query(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : int(rows.first().values().value(0).integer());
}

void SqliteConnection::setUserVersion(int version) const
{
    // A pragma takes no bound parameter; the version is our own integer, never outside input.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// SQLite refuses a BEGIN inside an open transaction, so these objects do not nest on one
// connection. If BEGIN throws, the destructor does not run and nothing is rolled back.
SqliteTransaction::SqliteTransaction(const SqliteConnection &connection)
    : m_connection(connection)
{
    m_connection.execute(QStringLiteral("BEGIN"));
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_open)
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
    try {
        // A failed COMMIT or statement can leave SQLite already rolled back.
        if (m_connection.inTransaction())
            m_connection.execute(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("SqliteTransaction: rollback failed: "), std::current_exception());
    }
}

void SqliteTransaction::commit()
{
    m_connection.execute(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeded: if it throws, for example on a busy database, the
    // destructor still rolls back.
    m_open = false;
}
