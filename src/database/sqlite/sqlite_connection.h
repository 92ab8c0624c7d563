#pragma once

#include "database/sql_value.h"

#include <QString>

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

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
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
