#pragma once

#include "database/sql_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

enum class SqlKind { text, integer, boolean, dateTime };

// A column as declared in the schema.
struct ColumnDeclaration {
    QString name; // SQL name, snake_case
    QString field; // row field, lowerCamelCase
    SqlKind kind;
    bool nullable = false;
    QString defaultSql; // empty: no default
    bool defaultIsExpression = false;
    QString constraint; // empty: none
    bool converted = false; // enum index or list column
};

struct TableSchema {
    QString name;
    QList<ColumnDeclaration> columns;
    bool idPrimaryKey = true;
};

// A column object: the declaration plus the (aliased) name of the table object that made it.
struct TableColumn {
    QString name;
    QString tableName;
    QString field;
    bool nullable = false;
    bool requiredOnInsert = false;
    SqlKind kind = SqlKind::text;
    QString defaultSql;
    QString constraint;
    bool converted = false;

    // "table"."column"
    QString qualifiedName() const;
    friend bool operator==(const TableColumn &, const TableColumn &) = default;
};

// The fields a record lacks or sets to null against the rules of its table, in column order.
struct IntegrityReport {
    QList<std::pair<QString, QString>> entries; // field, message

    bool isEmpty() const { return entries.isEmpty(); }
};

// Makes the text naming a record, for an error message only.
using RecordText = std::function<QString()>;

inline constexpr const char *kNotNullableMessage
    = "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char *kRequiredMessage = "This value was required, but isn't present";

// Base of the nine table classes: the schema at run time, with an optional alias.
class SqlTable
{
public:
    const QString &tableName() const { return m_schema->name; }
    const QString &alias() const { return m_alias; }
    // The alias, or the table name when there is none.
    QString aliasedName() const { return m_alias.isEmpty() ? m_schema->name : m_alias; }

    QList<TableColumn> columns() const;
    QHash<QString, TableColumn> columnsByName() const;
    // The id column for every table but notifications_config, which has no key.
    QList<TableColumn> primaryKey() const;
    bool hasIdPrimaryKey() const { return m_schema->idPrimaryKey; }
    const TableSchema &tableSchema() const { return *m_schema; }
    // Throws StoreStateError for a name the table does not have.
    TableColumn column(const QString &sqlName) const;
    QStringList columnNames() const;

    // CREATE TABLE IF NOT EXISTS "name" (...); exactly as the schema declares it.
    QString createTableSql() const;

    // The checks run before every insert (inserting true) and update.
    IntegrityReport validateIntegrity(const ColumnValues &values, bool inserting = false) const;
    // Throws InvalidDataException naming the record when the report is not empty.
    void checkWrite(const RecordText &recordText, const ColumnValues &values, bool inserting) const;

    // "t"."c" AS "t.c", ... for every column: joined reads map them with the prefix "t".
    QString selectList() const;
    // "name", or "name" AS "alias".
    QString fromClause() const;

    friend bool operator==(const SqlTable &a, const SqlTable &b);

protected:
    SqlTable(const TableSchema &schema, QString alias);

private:
    const TableSchema *m_schema;
    QString m_alias;
};

size_t qHash(const SqlTable &table, size_t seed = 0);

// SQL identifier in double quotes.
QString quoted(const QString &identifier);
