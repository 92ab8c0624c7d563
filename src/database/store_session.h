#pragma once

#include "database/sqlite/sql_table.h"
#include "database/sql_value.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class SqliteConnection;

// What a job sees of the database, on the database thread only. Every value is bound:
// SQL texts hold "?" placeholders and the values travel in params.
//
// A read session refuses statements that change the database. A write session records
// the tables it touched; after the job the live queries over them run again.
class StoreSession
{
public:
    enum class Mode { read, write };

    StoreSession(const SqliteConnection &connection, Mode mode);

    Mode mode() const { return m_mode; }

    // Rows of one statement, keyed by result column name.
    QList<SqlRow> select(const QString &sql, const QList<SqlValue> &params = {}) const;
    // One statement; returns the number of rows it changed.
    qint64 execute(const QString &sql, const QList<SqlValue> &params = {});
    qint64 lastInsertRowId() const;

    // SELECT <the table's columns> FROM <table> <clauses>, each row read by table.map.
    // clauses: WHERE / ORDER BY / LIMIT text with "?" placeholders for params.
    template<class Table>
    QList<typename Table::Row> selectRows(const Table &table, const QString &clauses = {},
                                          const QList<SqlValue> &params = {}) const
    {
        QList<typename Table::Row> result;
        for (const SqlRow &row : select(plainSelect(table, clauses), params))
            result << table.map(row);
        return result;
    }

    // The first row of selectRows, or none.
    template<class Table>
    std::optional<typename Table::Row> selectRow(const Table &table, const QString &clauses = {},
                                                 const QList<SqlValue> &params = {}) const
    {
        const QList<SqlRow> rows = select(plainSelect(table, clauses), params);
        if (rows.isEmpty())
            return std::nullopt;
        return table.map(rows.first());
    }

    // Every row of a table as stored, for the developer table view.
    QList<SqlRow> selectAll(const SqlTable &table) const { return select(plainSelect(table, {})); }
    // One page of a table as stored, in storage order (rowid), for the developer table view.
    QList<SqlRow> selectPage(const SqlTable &table, qint64 limit, qint64 offset) const;
    // The number of rows of a table.
    qint64 countRows(const SqlTable &table) const;

    // INSERT of the companion's present values; returns the new row's rowid.
    template<class Companion>
    qint64 insert(const Companion &companion)
    {
        return insertValues(typename Companion::Table(), recordText(companion), companion.toColumns(), false);
    }

    // INSERT that turns into an UPDATE of the present columns when the id exists.
    // Returns SQLite's last insert rowid.
    template<class Companion>
    qint64 insertOrUpdate(const Companion &companion)
    {
        return insertValues(typename Companion::Table(), recordText(companion), companion.toColumns(), true);
    }

    // UPDATE ... SET <present values> WHERE <where>; returns the rows changed.
    template<class Companion>
    qint64 update(const Companion &companion, const QString &where, const QList<SqlValue> &params = {})
    {
        return updateValues(typename Companion::Table(), recordText(companion), companion.toColumns(), where, params);
    }

    // DELETE FROM <table> WHERE <where>; returns the rows deleted.
    qint64 deleteWhere(const SqlTable &table, const QString &where, const QList<SqlValue> &params = {});
    // DELETE FROM <table>, without condition.
    qint64 deleteAll(const SqlTable &table);

    // Marks a table as changed even when no row changed.
    void markChanged(const QString &table);
    QSet<QString> changedTables() const { return m_changed; }
    bool forcedChange() const { return m_forced; }

private:
    // The record's text is made only for the message of a refused write: making it for
    // every row cost more than writing the row.
    template<class Companion>
    static RecordText recordText(const Companion &companion)
    {
        return [&companion] { return companion.toString(); };
    }

    static QString plainSelect(const SqlTable &table, const QString &clauses);
    qint64 insertValues(const SqlTable &table, const RecordText &recordText, const ColumnValues &values, bool upsert);
    qint64 updateValues(const SqlTable &table, const RecordText &recordText, const ColumnValues &values,
                        const QString &where, const QList<SqlValue> &params);
    void requireWrite(const QString &what) const;

    const SqliteConnection &m_connection;
    Mode m_mode;
    QSet<QString> m_changed;
    bool m_forced = false;
};
