#pragma once

#include "database/sql_value.h"

#include <QString>

#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection;

// One prepared statement. Values are always bound, never spliced into the text.
class SqliteStatement
{
public:
    SqliteStatement(const SqliteConnection &connection, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    int parameterCount() const;
    // index counts from 1, as in SQLite.
    void bind(int index, const SqlValue &value);
    // Binds every parameter; the count must match the statement's.
    void bindAll(const QList<SqlValue> &values);

    // True while a row is available; false once the statement is done.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    SqlValue column(int column) const;
    // True when the statement does not change the database.
    bool isReadOnly() const;
    QString sql() const { return m_sql; }

private:
    [[noreturn]] void fail(const QString &what, int code) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

// A statement of the connection's cache while one caller uses it: reset and unbound when
// the use ends, so that the next caller finds it as freshly prepared.
class SqliteStatementUse
{
public:
    SqliteStatementUse(SqliteStatement *statement, bool *busy)
        : m_statement(statement)
        , m_busy(busy)
    {
    }
    explicit SqliteStatementUse(SqliteStatement own)
        : m_own(std::make_unique<SqliteStatement>(std::move(own)))
        , m_statement(m_own.get())
    {
    }
    ~SqliteStatementUse();
    SqliteStatementUse(const SqliteStatementUse &) = delete;
    SqliteStatementUse &operator=(const SqliteStatementUse &) = delete;

    SqliteStatement &operator*() const { return *m_statement; }
    SqliteStatement *operator->() const { return m_statement; }

private:
    std::unique_ptr<SqliteStatement> m_own;
    SqliteStatement *m_statement = nullptr;
    bool *m_busy = nullptr;
};

// The owner of one SQLite connection. Not shared between threads.
class SqliteConnection
{
public:
    // Opens (and creates, when missing) the file at path.
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    SqliteStatement prepare(const QString &sql) const { return SqliteStatement(*this, sql); }
    // The statement for this text from the connection's cache of recently used ones,
    // prepared on first use: preparing costs more than running most of our statements.
    // A text already in use further up the stack gets a statement of its own.
    SqliteStatementUse cached(const QString &sql) const;
    int cachedCount() const { return int(m_cache.size()); }
    // Prepares, binds and runs one statement to its end; returns the rows it gave.
    QList<SqlRow> query(const QString &sql, const QList<SqlValue> &params = {}) const;
    // Same, for a statement without result rows; returns the rows it changed.
    qint64 execute(const QString &sql, const QList<SqlValue> &params = {}) const;

    qint64 changes() const;
    qint64 totalChanges() const;
    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    // SQLite's user_version, the stored schema version.
    int userVersion() const;
    void setUserVersion(int version) const;

    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

    // The most statements kept prepared; the least recently used goes first.
    static constexpr int kCacheCapacity = 64;

private:
    struct CachedStatement {
        std::unique_ptr<SqliteStatement> statement;
        quint64 lastUse = 0;
        bool busy = false;
    };

    void evictOne() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    // Nodes stay where they are on insertion, so a use may point into one.
    mutable std::unordered_map<QString, CachedStatement> m_cache;
    mutable quint64 m_uses = 0;
};

// BEGIN on construction; ROLLBACK on destruction unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(const SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    const SqliteConnection &m_connection;
    bool m_open = true;
};

// Statement results read into rows, shared by the connection and the session.
QList<SqlRow> readRows(SqliteStatement &statement);
