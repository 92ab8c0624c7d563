/*
 * Turns the members of a QJsonObject into checked C++ values for the fromJson functions of the
 * models. Required readers fetch their value through requiredValue, test its kind and throw a
 * ModelError subclass that names the key. The readers of ids, lists, dates and platforms are
 * layered on the simpler ones and add their own checks. Optional readers first look for an absent
 * or null key, then hand any other value to the required reader. No state is kept between calls,
 * so keys can be read in any order.
 */
#include "models/json_read.h"

#include "platform/app_log.h"

#include <cmath>
#include <limits>

namespace {

// Being noreturn, it lets a caller use the value after the kind check without a return of its own.
[[noreturn]] void throwWrongKind(const char *key, const char *expected, const QJsonValue &value)
{
    // One arg call fills all three markers in a single pass, so a percent sequence inside a key is
    // not taken for a marker.
    throw ModelTypeError(
        QStringLiteral("key %1 must be %2, got %3").arg(quotedKey(key), QLatin1String(expected), jsonKindName(value)));
}

[[noreturn]] void throwWrongElement(const char *key, qsizetype index, const char *expected, const QJsonValue &value)
{
    throw ModelTypeError(QStringLiteral("key %1 element %2 must be %3, got %4")
                             .arg(quotedKey(key))
                             .arg(index)
                             .arg(QLatin1String(expected), jsonKindName(value)));
}

} // namespace

QString quotedKey(const char *key)
{
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

QString jsonKindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    // The number itself is shown because a number can be of the right kind and still fail: 1.5
    // read as an integer ends in "got the number 1.5".
    case QJsonValue::Double: return QStringLiteral("the number %1").arg(value.toDouble());
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    // Text holding digits is not converted: "5" gives nullopt.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // These tests must come before the cast, since casting a double that does not fit qint64 is
    // undefined. The bounds differ because -2^63 is itself a valid qint64 while 2^63 is one past
    // the largest. For 1.5, trunc gives 1, which differs, so it is refused. Above 2^53 a double
    // cannot hold every integer, so a larger number may already be rounded here.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QJsonValue requiredValue(const QJsonObject &json, const char *key)
{
    // The iterator tells an absent key from one that holds null, so that the two get different
    // messages.
    const auto found = json.constFind(QLatin1String(key));
    if (found == json.constEnd())
        throw ModelTypeError(QStringLiteral("key %1 is missing").arg(quotedKey(key)));
    const QJsonValue value = found.value();
    if (value.isNull() || value.isUndefined())
        throw ModelTypeError(QStringLiteral("key %1 is null").arg(quotedKey(key)));
    return value;
}

QString withValidUnicode(QString text)
{
    if (QStringView(text).isValidUtf16())
        return text;
    // A high surrogate followed by a low one is a valid pair and is stepped over whole; any other
    // surrogate is replaced. For the units D83D DE00 DE00 the pair moves i on to 2, where the lone
    // DE00 becomes U+FFFD. One unit replaces one unit, so the length stays the same.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

namespace {

// The text as it came, with unpaired surrogates left in: readText mends them afterwards, while
// readId must still see them to refuse them.
QString rawText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    if (!value.isString())
        throwWrongKind(key, "text", value);
    return value.toString();
}

// Throws ModelFormatError, not ModelTypeError, since the value is of the right kind and only its
// content fails. `where` opens the message and names the key, for a list also the element.
void requireValidId(const QString &id, const QString &where)
{
    // An empty id names no row: stored, every such payload would land on the same one.
    if (id.isEmpty())
        throw ModelFormatError(where + QStringLiteral(" holds an empty id"));
    if (!QStringView(id).isValidUtf16())
        throw ModelFormatError(where + QStringLiteral(" holds an id that is no valid Unicode (an unpaired surrogate)"));
}

} // namespace

QString readText(const QJsonObject &json, const char *key)
{
    return withValidUnicode(rawText(json, key));
}

QString readId(const QJsonObject &json, const char *key)
{
    // Not readText: its replacement would turn different broken ids into the same valid text, and
    // the check below would let them pass.
    QString id = rawText(json, key);
    requireValidId(id, QStringLiteral("key %1").arg(quotedKey(key)));
    return id;
}

// Only a missing or null key counts as absent; an empty text is present and throws as in readId.
std::optional<QString> readOptionalId(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return readId(json, key);
}

QStringList readIdList(const QJsonObject &json, const char *key)
{
    // readTextList does not mend surrogates, so the check of each element still sees them. One bad
    // id fails the whole list; an empty array gives an empty list, and duplicates stay.
    const QStringList ids = readTextList(json, key);
    for (qsizetype index = 0; index < ids.size(); ++index)
        requireValidId(ids.at(index), QStringLiteral("key %1 element %2").arg(quotedKey(key)).arg(index));
    return ids;
}

qint64 readInt64(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    const std::optional<qint64> integer = jsonInteger(value);
    if (!integer)
        throwWrongKind(key, "an integer", value);
    return *integer;
}

int readInt(const QJsonObject &json, const char *key)
{
    const qint64 integer = readInt64(json, key);
    // Checked on the 64-bit value, so the message can show the number in full: 3000000000 is
    // reported as such instead of being cut to 32 bits.
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max()) {
        throw ModelTypeError(
            QStringLiteral("key %1 must be an integer of 32 bits, got %2").arg(quotedKey(key)).arg(integer));
    }
    return static_cast<int>(integer);
}

// Nothing is converted: 0, 1 and "true" all throw.
bool readBool(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    if (!value.isBool())
        throwWrongKind(key, "a boolean", value);
    return value.toBool();
}

QJsonObject readObject(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    if (!value.isObject())
        throwWrongKind(key, "an object", value);
    return value.toObject();
}

QJsonArray readArray(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    if (!value.isArray())
        throwWrongKind(key, "an array", value);
    return value.toArray();
}

QStringList readTextList(const QJsonObject &json, const char *key)
{
    const QJsonArray array = readArray(json, key);
    QStringList texts;
    texts.reserve(array.size());
    // The index counts from 0, and the first element that is no text ends the reading.
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isString())
            throwWrongElement(key, index, "text", element);
        texts.append(element.toString());
    }
    return texts;
}

QList<int> readIntList(const QJsonObject &json, const char *key)
{
    const QJsonArray array = readArray(json, key);
    QList<int> integers;
    integers.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        const std::optional<qint64> integer = jsonInteger(element);
        // The test for a missing integer comes first, since the comparisons dereference it. A
        // fraction such as 1.5 and a number too large such as 3000000000 get the same message,
        // which shows the value.
        if (!integer || *integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max()) {
            throwWrongElement(key, index, "an integer of 32 bits", element);
        }
        integers.append(static_cast<int>(*integer));
    }
    return integers;
}

QDateTime readDateTime(const QJsonObject &json, const char *key)
{
    const QString text = readText(json, key);
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed) {
        // A well-formed date outside the years parseIsoDateTime accepts ends here too, as it also
        // gives nullopt. Only the first 64 characters are quoted, to keep the message short
        // whatever came in.
        throw ModelFormatError(
            QStringLiteral("key %1 is not an ISO-8601 date-time: \"%2\"").arg(quotedKey(key), text.left(64)));
    }
    return *parsed;
}

std::optional<QString> readOptionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return readText(json, key);
}

// A date that is present but malformed throws; it is not treated as absent.
std::optional<QDateTime> readOptionalDateTime(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return readDateTime(json, key);
}

PlatformId readPlatformId(const QJsonObject &json, const char *key)
{
    const int id = readInt(json, key);
    try {
        // The look-up gets only the number and cannot name the key, so the key is put in front of
        // its error. rethrowWithContext does not return, so no return is needed after the catch.
        return platformIdFromId(id);
    } catch (const ModelError &error) {
        rethrowWithContext(error, QStringLiteral("key %1").arg(quotedKey(key)));
    }
}

QList<PlatformId> readPlatformIdList(const QJsonObject &json, const char *key)
{
    // All elements are checked as integers before the first platform look-up, so a text at element
    // 3 is reported ahead of an unknown platform at element 0.
    const QList<int> ids = readIntList(json, key);
    QList<PlatformId> platforms;
    platforms.reserve(ids.size());
    for (qsizetype index = 0; index < ids.size(); ++index) {
        try {
            platforms.append(platformIdFromId(ids.at(index)));
        } catch (const ModelError &error) {
            rethrowWithContext(error, QStringLiteral("key %1 element %2").arg(quotedKey(key)).arg(index));
        }
    }
    return platforms;
}

// Called by the readReadableList template; defined here, it keeps the log header out of
// json_read.h. The index counts from 0, so the only element of a list is logged as "element 0 of
// 1".
void logDroppedElement(const QString &where, qsizetype index, qsizetype count, const QString &why)
{
    appLog().warning(
        QStringLiteral("ModelReader: %1: dropped element %2 of %3: %4").arg(where).arg(index).arg(count).arg(why));
}
