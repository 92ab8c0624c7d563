#pragma once

#include "database/codecs/list_converters.h"
#include "database/sql_value.h"
#include "database/value.h"
#include "models/enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>

// Storage form of each field kind: enums as their index, booleans 0/1, date-times as
// whole Unix seconds, lists as JSON text.

inline SqlValue toSqlValue(const QString &value)
{
    return value;
}
inline SqlValue toSqlValue(bool value)
{
    return value;
}
// clang-format off
template<std::integral T>
    requires(!std::same_as<T, bool>)
SqlValue toSqlValue(T value)
// clang-format on
{
    return qint64(value);
}
// Fractions of a second are dropped. An invalid date-time is no date at all: NULL, which
// the integrity check refuses for a NOT NULL column instead of storing a made-up time.
inline SqlValue toSqlValue(const QDateTime &value)
{
    return value.isValid() ? SqlValue(value.toSecsSinceEpoch()) : SqlValue();
}
// clang-format off
template<class E>
    requires std::is_enum_v<E>
SqlValue toSqlValue(E value)
// clang-format on
{
    return enumIndex(value);
}
inline SqlValue toSqlValue(const QStringList &value)
{
    return StringListConverter::toSql(value);
}
inline SqlValue toSqlValue(const QList<PlatformId> &value)
{
    return PlatformListConverter::toSql(value);
}
template<class T>
SqlValue toSqlValue(const std::optional<T> &value)
{
    return value ? toSqlValue(*value) : SqlValue();
}

// A row's field: an optional field that is none is left out, so no NULL is written. Column
// names come as QStringLiteral: a row's values then copy no name.
template<class T>
void putColumn(ColumnValues &values, const QString &column, const T &field)
{
    values.append({column, toSqlValue(field)});
}
template<class T>
void putColumn(ColumnValues &values, const QString &column, const std::optional<T> &field)
{
    if (field)
        putColumn(values, column, *field);
}

// A companion's value: only present values are written; a present null is SQL NULL.
template<class T>
void putValue(ColumnValues &values, const QString &column, const Value<T> &value)
{
    if (value.isPresent())
        values.append({column, toSqlValue(value.value())});
}

template<class T>
struct IsOptional : std::false_type {
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

// Reads one table's columns out of a result row. Errors name the table and column.
class RowReader
{
public:
    // prefix is the aliased table name of a joined read, or empty for a plain one.
    RowReader(const SqlRow &row, const QString &prefix, const QString &tableName);

    template<class T>
    T get(const char *column) const
    {
        const SqlValue value = raw(column);
        if constexpr (IsOptional<T>::value) {
            if (value.isNull())
                return std::nullopt;
            return convert<typename T::value_type>(column, value);
        } else {
            if (value.isNull())
                fail(column, QStringLiteral("is NULL or missing in a NOT NULL column"));
            return convert<T>(column, value);
        }
    }

    // True when every named column is NULL or missing (the unmatched side of an outer join).
    bool allNull(const QStringList &columns) const;

private:
    SqlValue raw(const char *column) const;
    [[noreturn]] void fail(const char *column, const QString &why) const;
    QString text(const char *column, const SqlValue &value) const;
    qint64 integer(const char *column, const SqlValue &value) const;

    template<class T>
    T convert(const char *column, const SqlValue &value) const
    {
        if constexpr (std::is_same_v<T, QString>) {
            return text(column, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            return integer(column, value) != 0;
        } else if constexpr (std::is_same_v<T, qint64>) {
            return integer(column, value);
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            return QDateTime::fromSecsSinceEpoch(integer(column, value), Qt::LocalTime);
        } else if constexpr (std::is_enum_v<T>) {
            const qint64 index = integer(column, value);
            try {
                return enumAtIndex<T>(index);
            } catch (const std::exception &) {
                fail(column, QStringLiteral("holds %1, which is no index of its enum").arg(index));
            }
        } else if constexpr (std::is_same_v<T, QStringList>) {
            return StringListConverter::fromSql(text(column, value));
        } else if constexpr (std::is_same_v<T, QList<PlatformId>>) {
            try {
                return PlatformListConverter::fromSql(text(column, value));
            } catch (const std::exception &error) {
                fail(column, QString::fromUtf8(error.what()));
            }
        } else {
            static_assert(sizeof(T) == 0, "no storage form for this field kind");
        }
    }

    const SqlRow &m_row;
    QString m_prefix;
    QString m_tableName;
};
