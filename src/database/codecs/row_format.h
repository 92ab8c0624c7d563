/*
 * Gives rows and companions one overload set per task: fieldText for text, jsonField for JSON,
 * sameField for equality and hashField for hashing. The field's type picks the overload, and the
 * optional versions unwrap the value and call the set again. TextForm joins the fieldText results
 * into one line. sameField and hashField must treat a type alike, since fields that compare equal
 * have to hash equally.
 */
#pragma once

#include "database/codecs/app_value_serializer.h"
#include "database/value.h"
#include "models/enums.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// Helpers for the rows' text form, JSON form, equality and hash.

// Ordinary text form of a date-time: "2024-05-01 18:30:00.000", with a Z when UTC.
QString dateTimeText(const QDateTime &value);

inline QString fieldText(const QString &value)
{
    return value;
}
inline QString fieldText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString fieldText(qint64 value)
{
    return QString::number(value);
}
inline QString fieldText(const QDateTime &value)
{
    return dateTimeText(value);
}
// clang-format off
template<class E>
    requires std::is_enum_v<E>
QString fieldText(E value)
// clang-format on
{
    return enumText(value);
}
QString fieldText(const QStringList &value);
QString fieldText(const QList<PlatformId> &value);
// For bool and qint64 the inner call finds only overloads declared above this template, so a new
// overload for a built-in type belongs before it.
template<class T>
QString fieldText(const std::optional<T> &value)
{
    return value ? fieldText(*value) : QStringLiteral("null");
}

// "ClassName(a: 1, b: x)" for rows, "Value(...)" or "Value.absent()" for companions.
class TextForm
{
public:
    explicit TextForm(const char *className)
        : m_text(QLatin1String(className) + QLatin1Char('('))
    {
    }

    template<class T>
    TextForm &field(const char *name, const T &value)
    {
        return entry(name, fieldText(value));
    }
    // Keeps a column that was not given apart from one given as null: with an optional T, a
    // present but empty value prints Value(null), not Value.absent().
    template<class T>
    TextForm &value(const char *name, const Value<T> &value)
    {
        return entry(name,
                     value.isPresent() ? QStringLiteral("Value(") + fieldText(value.value()) + QLatin1Char(')')
                                       : QStringLiteral("Value.absent()"));
    }
    // Adds the closing bracket to a copy, so the form itself stays open and can still take fields.
    QString done() const { return m_text + QLatin1Char(')'); }

private:
    TextForm &entry(const char *name, const QString &text)
    {
        // The separator goes before each entry but the first, so no trailing comma has to be
        // removed.
        if (!m_first)
            m_text += QStringLiteral(", ");
        m_first = false;
        m_text += QLatin1String(name) + QStringLiteral(": ") + text;
        return *this;
    }

    QString m_text;
    bool m_first = true;
};

// JSON form: enums as their index, booleans and integers unchanged, the rest through
// AppValueSerializer. Platforms are enum values, so they are written as indexes too.
inline QJsonValue jsonField(const QString &value)
{
    return AppValueSerializer::shared().toJson(value);
}
inline QJsonValue jsonField(bool value)
{
    return value;
}
inline QJsonValue jsonField(qint64 value)
{
    return QJsonValue(value);
}
inline QJsonValue jsonField(const QDateTime &value)
{
    return AppValueSerializer::shared().toJson(value);
}
inline QJsonValue jsonField(const QStringList &value)
{
    return AppValueSerializer::shared().toJson(value);
}
// clang-format off
template<class E>
    requires std::is_enum_v<E>
QJsonValue jsonField(E value)
// clang-format on
{
    return enumIndex(value);
}
// Writes enum indexes, unlike the column text of PlatformListConverter, which holds RAWG ids; the
// two forms cannot be exchanged.
QJsonValue jsonField(const QList<PlatformId> &value);
template<class T>
QJsonValue jsonField(const std::optional<T> &value)
{
    return value ? jsonField(*value) : QJsonValue(QJsonValue::Null);
}

// Equality: date-times must denote the same instant and carry the same local/UTC flag.
inline bool sameField(const QDateTime &a, const QDateTime &b)
{
    // QDateTime's == compares instants only, so 16:30 UTC equals 18:30 local time at +02:00; the
    // timeSpec test tells them apart.
    return a.timeSpec() == b.timeSpec() && a == b;
}
template<class T>
bool sameField(const T &a, const T &b)
{
    return a == b;
}
template<class T>
bool sameField(const std::optional<T> &a, const std::optional<T> &b)
{
    // When both are empty, !a ends the test before either is dereferenced.
    return a.has_value() == b.has_value() && (!a || sameField(*a, *b));
}

// The result serves as the seed for the next field, so a row's hash depends on the order in which
// its fields are added.
inline size_t hashField(size_t seed, const QString &value)
{
    return qHashMulti(seed, value);
}
inline size_t hashField(size_t seed, bool value)
{
    return qHashMulti(seed, value);
}
inline size_t hashField(size_t seed, qint64 value)
{
    return qHashMulti(seed, value);
}
inline size_t hashField(size_t seed, const QDateTime &value)
{
    // Hashes the same two things sameField compares, the instant and the time spec.
    return qHashMulti(seed, value.toMSecsSinceEpoch(), int(value.timeSpec()));
}
inline size_t hashField(size_t seed, const QStringList &value)
{
    return qHashMulti(seed, value);
}
// clang-format off
template<class E>
    requires std::is_enum_v<E>
size_t hashField(size_t seed, E value)
// clang-format on
{
    return qHashMulti(seed, enumIndex(value));
}
inline size_t hashField(size_t seed, const QList<PlatformId> &value)
{
    for (PlatformId platform : value)
        seed = hashField(seed, platform);
    return seed;
}
template<class T>
size_t hashField(size_t seed, const std::optional<T> &value)
{
    // The flag is mixed in first so that an empty optional and one holding a default value feed
    // different input to the hash.
    return value ? hashField(qHashMulti(seed, true), *value) : qHashMulti(seed, false);
}
