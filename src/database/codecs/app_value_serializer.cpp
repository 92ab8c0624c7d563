/*
 * Converts single JSON values to the field types of rows and back. In fromJson the plain types
 * throw StoreReadError for a null or missing value, while the optional types give nullopt. The
 * plain and optional forms of a date-time or a list make their own check for absence and then
 * share one helper, dateTime or stringList. Nothing is kept between calls.
 */
#include "database/codecs/app_value_serializer.h"

#include "database/store_error.h"
#include "models/iso_date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

QString kindText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return {};
}

// Being [[noreturn]], it lets callers use the value straight after their check, as
// fromJson<qint64> does when it dereferences number.
[[noreturn]] void refuse(const QString &wanted, const QJsonValue &value)
{
    throw StoreReadError(QStringLiteral("AppValueSerializer: expected ") + wanted + QStringLiteral(", got ")
                         + kindText(value));
}

bool isAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// Whole numbers pass whether written 3 or 3.0, while 3.5 gives nullopt. NaN is stopped by the
// first test, being unequal to itself, and infinity by the second.
std::optional<qint64> integralNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 bounds qint64; larger magnitudes are not integers we can hold.
    if (std::trunc(number) != number || std::fabs(number) >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    for (const QJsonValue &element : array)
        texts << jsonElementText(element);
    return texts;
}

// Takes an array, or a text that itself holds a JSON array: the text ["a",1] gives a and 1. Any
// other text or kind of value gives an empty list, not an error.
QStringList stringList(const QJsonValue &value)
{
    if (value.isArray())
        return textsOf(value.toArray());
    if (value.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        return document.isArray() ? textsOf(document.array()) : QStringList();
    }
    return {};
}

// A whole number is read as milliseconds since the epoch and gives a local date-time. Anything
// else goes to the ISO parser as text, so a boolean arrives there as "true".
QDateTime dateTime(const QJsonValue &value)
{
    if (const auto millis = integralNumber(value))
        return QDateTime::fromMSecsSinceEpoch(*millis, Qt::LocalTime);
    const QString text = value.isString() ? value.toString() : jsonElementText(value);
    // A zone designator (Z or an offset) gives a UTC value, none a local one.
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        throw StoreReadError(QStringLiteral("AppValueSerializer: not an ISO-8601 date-time: ") + text);
    return *parsed;
}

} // namespace

const AppValueSerializer &AppValueSerializer::shared()
{
    // C++ runs this initialisation once even when several threads make the first call together, so
    // the threads can share the object.
    static const AppValueSerializer serializer;
    return serializer;
}

QJsonValue AppValueSerializer::toJson(const QDateTime &value) const
{
    return isoDateText(value);
}

QJsonValue AppValueSerializer::toJson(const QStringList &value) const
{
    return QJsonArray::fromStringList(value);
}

template<>
QString AppValueSerializer::fromJson<QString>(const QJsonValue &value) const
{
    if (!value.isString())
        refuse(QStringLiteral("a text"), value);
    return value.toString();
}

template<>
std::optional<QString> AppValueSerializer::fromJson<std::optional<QString>>(const QJsonValue &value) const
{
    // A value of another kind reads as null, as for every other optional kind.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

template<>
qint64 AppValueSerializer::fromJson<qint64>(const QJsonValue &value) const
{
    const auto number = integralNumber(value);
    if (!number)
        refuse(QStringLiteral("an integer"), value);
    return *number;
}

template<>
bool AppValueSerializer::fromJson<bool>(const QJsonValue &value) const
{
    if (!value.isBool())
        refuse(QStringLiteral("a boolean"), value);
    return value.toBool();
}

template<>
QDateTime AppValueSerializer::fromJson<QDateTime>(const QJsonValue &value) const
{
    // Without this check a null would go to the parser as the text "null" instead of being
    // reported as a missing date-time.
    if (isAbsent(value))
        refuse(QStringLiteral("a date-time"), value);
    return dateTime(value);
}

template<>
std::optional<QDateTime> AppValueSerializer::fromJson<std::optional<QDateTime>>(const QJsonValue &value) const
{
    if (isAbsent(value))
        return std::nullopt;
    return dateTime(value);
}

template<>
QStringList AppValueSerializer::fromJson<QStringList>(const QJsonValue &value) const
{
    // stringList would turn a null into an empty list, so absence has to be caught before it.
    if (isAbsent(value))
        refuse(QStringLiteral("a list of texts"), value);
    return stringList(value);
}

template<>
std::optional<QStringList> AppValueSerializer::fromJson<std::optional<QStringList>>(const QJsonValue &value) const
{
    // A present value of the wrong kind, such as 5, gives a list that is set but empty, not
    // nullopt.
    if (isAbsent(value))
        return std::nullopt;
    return stringList(value);
}

QString jsonElementText(const QJsonValue &element)
{
    switch (element.type()) {
    case QJsonValue::String: return element.toString();
    // Whole numbers print in full, so 1e6 gives 1000000; others use the shortest digits that read
    // back as the same double.
    case QJsonValue::Double: {
        if (const auto number = integralNumber(element))
            return QString::number(*number);
        return QString::number(element.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return element.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("null");
    }
    return {};
}
