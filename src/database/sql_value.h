#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>
#include <utility>
#include <variant>

// One SQLite value: NULL, a 64-bit integer, a real or a text. The schema stores only
// integers and texts; reals are kept so that any file can be read back faithfully.
class SqlValue
{
public:
    enum class Type { null, integer, real, text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    // clang-format off
    template<std::integral T>
        requires(!std::same_as<T, bool>)
    SqlValue(T value) : m_value(qint64(value)) {}
    // clang-format on
    // Booleans are stored as 0 and 1.
    SqlValue(bool value)
        : m_value(qint64(value ? 1 : 0))
    {
    }
    SqlValue(double value)
        : m_value(value)
    {
    }
    SqlValue(const QString &value)
        : m_value(value)
    {
    }
    SqlValue(const char *value)
        : m_value(QString::fromUtf8(value))
    {
    }

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::null; }
    // Only meaningful for the matching type.
    qint64 integer() const { return std::get<qint64>(m_value); }
    double real() const { return std::get<double>(m_value); }
    const QString &text() const { return std::get<QString>(m_value); }

    // Plain text for logs and the developer table view: NULL reads "null".
    QString toString() const;

    friend bool operator==(const SqlValue &, const SqlValue &) = default;

private:
    std::variant<std::monostate, qint64, double, QString> m_value;
};

// Column values of a write, by SQL column name, in column order.
using ColumnValues = QList<std::pair<QString, SqlValue>>;

// One result row; values are found by result column name ("id", or "match.id" for
// the qualified columns of a join).
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> names, QList<SqlValue> values);

    const QStringList &names() const;
    const QList<SqlValue> &values() const { return m_values; }
    bool contains(const QString &name) const;
    // NULL when the row has no such column.
    SqlValue value(const QString &name) const;

private:
    std::shared_ptr<const QStringList> m_names;
    QList<SqlValue> m_values;
};
