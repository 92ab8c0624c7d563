/*
 * Derives SQL text, column objects and write checks from one TableSchema, so a column is declared
 * once and all uses follow it. The declaration order carries through to the created table, the
 * select list and the integrity report. Before a write, checkWrite() runs validateIntegrity() and
 * turns a non-empty report into an exception. The alias affects reads only: createTableSql() uses
 * the plain table name, while selectList() and fromClause() must both come from the same table
 * object for their names to match.
 */
#include "database/sqlite/sql_table.h"

#include "database/store_error.h"

#include <algorithm>

namespace {

QString sqlType(SqlKind kind)
{
    // Booleans and date-times share INTEGER with plain integers, in line with toSqlValue(), which
    // writes 0 or 1 and whole Unix seconds.
    return kind == SqlKind::text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
}

} // namespace

QString quoted(const QString &identifier)
{
    // A quote inside a quoted SQL identifier is written twice: a"b becomes "a""b".
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString TableColumn::qualifiedName() const
{
    return quoted(tableName) + QLatin1Char('.') + quoted(name);
}

// Only the schema's address is kept, so the schema must outlive the table object.
SqlTable::SqlTable(const TableSchema &schema, QString alias)
    : m_schema(&schema)
    , m_alias(std::move(alias))
{
}

QList<TableColumn> SqlTable::columns() const
{
    QList<TableColumn> result;
    result.reserve(m_schema->columns.size());
    const QString table = aliasedName();
    for (const ColumnDeclaration &declared : m_schema->columns) {
        // The fifth value, requiredOnInsert, is true only for a NOT NULL column without a default:
        // with a default of 0 it is false, since SQLite can fill the gap.
        result << TableColumn{declared.name,
                              table,
                              declared.field,
                              declared.nullable,
                              !declared.nullable && declared.defaultSql.isEmpty(),
                              declared.kind,
                              declared.defaultSql,
                              declared.constraint,
                              declared.converted};
    }
    return result;
}

QHash<QString, TableColumn> SqlTable::columnsByName() const
{
    QHash<QString, TableColumn> byName;
    for (const TableColumn &column : columns())
        byName.insert(column.name, column);
    return byName;
}

QList<TableColumn> SqlTable::primaryKey() const
{
    if (!m_schema->idPrimaryKey)
        return {};
    // A schema flagged with idPrimaryKey must declare a column named id, or column() throws here.
    return {column(QStringLiteral("id"))};
}

// The column list is built anew on each call and searched in order. Names must match in case too,
// although SQLite itself ignores case in column names.
TableColumn SqlTable::column(const QString &sqlName) const
{
    for (const TableColumn &column : columns()) {
        if (column.name == sqlName)
            return column;
    }
    throw StoreStateError(QStringLiteral("SqlTable: table %1 has no column %2").arg(tableName(), sqlName));
}

QStringList SqlTable::columnNames() const
{
    QStringList names;
    for (const ColumnDeclaration &declared : m_schema->columns)
        names << declared.name;
    return names;
}

QString SqlTable::createTableSql() const
{
    QStringList definitions;
    for (const ColumnDeclaration &declared : m_schema->columns) {
        QString definition = quoted(declared.name) + QLatin1Char(' ') + sqlType(declared.kind)
            + (declared.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        // SQLite takes a literal default bare but wants an expression in parentheses. A NOT NULL
        // integer column n with the literal default 0 comes out as "n" INTEGER NOT NULL DEFAULT 0.
        if (!declared.defaultSql.isEmpty()) {
            definition += QStringLiteral(" DEFAULT ")
                + (declared.defaultIsExpression ? QLatin1Char('(') + declared.defaultSql + QLatin1Char(')')
                                                : declared.defaultSql);
        }
        if (!declared.constraint.isEmpty())
            definition += QLatin1Char(' ') + declared.constraint;
        definitions << definition;
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(tableName()) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", "));
    if (m_schema->idPrimaryKey)
        sql += QStringLiteral(", PRIMARY KEY (") + quoted(QStringLiteral("id")) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

IntegrityReport SqlTable::validateIntegrity(const ColumnValues &values, bool inserting) const
{
    IntegrityReport report;
    for (const ColumnDeclaration &declared : m_schema->columns) {
        // Converted columns are left to SQLite's NOT NULL constraint.
        if (declared.converted)
            continue;
        // The first entry with the column's name decides. The search starts from the declared
        // columns, so an entry for a name the table lacks is not reported.
        const auto given = std::find_if(values.cbegin(), values.cend(),
                                        [&declared](const auto &entry) { return entry.first == declared.name; });
        if (given != values.cend()) {
            if (given->second.isNull() && !declared.nullable)
                report.entries.append({declared.field, QString::fromLatin1(kNotNullableMessage)});
        } else if (inserting && !declared.nullable && declared.defaultSql.isEmpty()) {
            // Leaving out a column is an error only on insert; an update without it keeps the
            // stored value.
            report.entries.append({declared.field, QString::fromLatin1(kRequiredMessage)});
        }
    }
    return report;
}

void SqlTable::checkWrite(const RecordText &recordText, const ColumnValues &values, bool inserting) const
{
    // recordText is called only once a check has failed, so a valid write never pays for building
    // the text.
    const IntegrityReport report = validateIntegrity(values, inserting);
    if (report.isEmpty())
        return;
    QString message = QStringLiteral("Sorry, ") + recordText() + QStringLiteral(" cannot be used for that because: \n");
    for (const auto &[field, text] : report.entries)
        message += QStringLiteral("• ") + field + QStringLiteral(": ") + text + QLatin1Char('\n');
    throw InvalidDataException(message);
}

QString SqlTable::selectList() const
{
    const QString table = aliasedName();
    QStringList items;
    // The alias in the result name keeps joined tables apart: two columns both called id would
    // otherwise share a name, and SqlRow::value() would return the first for both.
    for (const ColumnDeclaration &declared : m_schema->columns)
        items << quoted(table) + QLatin1Char('.') + quoted(declared.name) + QStringLiteral(" AS ")
                + quoted(table + QLatin1Char('.') + declared.name);
    return items.join(QStringLiteral(", "));
}

QString SqlTable::fromClause() const
{
    if (m_alias.isEmpty())
        return quoted(tableName());
    return quoted(tableName()) + QStringLiteral(" AS ") + quoted(m_alias);
}

// Schemas are compared by address, not content. A table aliased to its own name equals the
// unaliased one, as aliasedName() is the same for both.
bool operator==(const SqlTable &a, const SqlTable &b)
{
    return a.m_schema == b.m_schema && a.aliasedName() == b.aliasedName();
}

size_t qHash(const SqlTable &table, size_t seed)
{
    // Equal tables share a schema and so a table name, which gives them equal hashes as QHash
    // requires.
    return qHashMulti(seed, table.aliasedName(), table.tableName());
}
