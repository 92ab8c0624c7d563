/*
 * Reads typed values out of one result row, finding columns by name under an optional prefix.
 * Values that do not fit raise StoreReadError naming the table and column.
 */
#include "database/column_codec.h"

#include "database/store_error.h"

#include <cmath>

// With the prefix u the column id is looked up as "u.id"; with an empty prefix it is plain "id".
RowReader::RowReader(const SqlRow &row, const QString &prefix, const QString &tableName)
    : m_row(row)
    , m_prefix(prefix.isEmpty() ? QString() : prefix + QLatin1Char('.'))
    , m_tableName(tableName)
{
}

SqlValue RowReader::raw(const char *column) const
{
    return m_row.value(m_prefix + QLatin1String(column));
}

// Stops at the first value that is not null; an empty column list gives true.
bool RowReader::allNull(const QStringList &columns) const
{
    for (const QString &column : columns) {
        if (!m_row.value(m_prefix + column).isNull())
            return false;
    }
    return true;
}

void RowReader::fail(const char *column, const QString &why) const
{
    throw StoreReadError(QStringLiteral("cannot read %1.%2: it %3").arg(m_tableName, QLatin1String(column), why));
}

QString RowReader::text(const char *, const SqlValue &value) const
{
    if (value.type() == SqlValue::Type::text)
        return value.text();
    // SQLite may hand back a number for a TEXT column written by plain SQL.
    return value.toString();
}

qint64 RowReader::integer(const char *column, const SqlValue &value) const
{
    if (value.type() == SqlValue::Type::integer)
        return value.integer();
    // SQLite may hold a whole number as a real, so 3.0 reads as 3, while 3.5 goes on to fail,
    // which throws.
    if (value.type() == SqlValue::Type::real && std::trunc(value.real()) == value.real())
        return qint64(value.real());
    fail(column, QStringLiteral("holds \"%1\", which is not an integer").arg(value.toString()));
}
