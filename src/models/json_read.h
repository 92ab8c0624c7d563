#pragma once

#include "models/enums.h"
#include "models/iso_date.h"
#include "models/model_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Strict JSON read helpers shared by every model reader. A required key that
// is missing, null or of another kind throws ModelTypeError naming the key.
// Integers: QJsonValue holds every number as a double, so an integer is a
// number without a fraction (2.0 passes, 1.5 fails) within the target's range.

// Quoted key for messages: "\"_id\"".
QString quotedKey(const char *key);

// Name of a value's JSON kind for messages ("text", "a number", ...).
QString jsonKindName(const QJsonValue &value);

// The integer a JSON number holds, or nullopt when it is no number or has a fraction.
std::optional<qint64> jsonInteger(const QJsonValue &value);

// The value of a present, non-null key.
QJsonValue requiredValue(const QJsonObject &json, const char *key);

// Text with an unpaired surrogate (no valid Unicode) gets U+FFFD in its place.
QString readText(const QJsonObject &json, const char *key);
// An id (of a row, a conversation, a user): text that must not be empty and must be valid
// Unicode, since two ids differing only in an unpaired surrogate would be stored as one.
// Else ModelFormatError.
QString readId(const QJsonObject &json, const char *key);
std::optional<QString> readOptionalId(const QJsonObject &json, const char *key);
QStringList readIdList(const QJsonObject &json, const char *key);
// The text with U+FFFD for each unpaired surrogate.
QString withValidUnicode(QString text);
int readInt(const QJsonObject &json, const char *key);
qint64 readInt64(const QJsonObject &json, const char *key);
bool readBool(const QJsonObject &json, const char *key);
QJsonObject readObject(const QJsonObject &json, const char *key);
QJsonArray readArray(const QJsonObject &json, const char *key);
QStringList readTextList(const QJsonObject &json, const char *key);
QList<int> readIntList(const QJsonObject &json, const char *key);
// ISO-8601 text; a text of another form throws ModelFormatError.
QDateTime readDateTime(const QJsonObject &json, const char *key);

// Optional keys: missing or null give nullopt; a value of another kind still fails.
std::optional<QString> readOptionalText(const QJsonObject &json, const char *key);
std::optional<QDateTime> readOptionalDateTime(const QJsonObject &json, const char *key);

// A PlatformId sent as its RAWG id: an integer through platformIdFromId.
PlatformId readPlatformId(const QJsonObject &json, const char *key);
QList<PlatformId> readPlatformIdList(const QJsonObject &json, const char *key);

// An enumeration with a fallback: the value whose index equals the JSON
// number; a string (digits included), null, a missing key or a number that is
// no index all give `fallback`. Never throws.
template<class E>
E readEnumOr(const QJsonObject &json, const char *key, E fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    for (int index = 0; index < enumCount<E>(); ++index) {
        if (number == index)
            return static_cast<E>(index);
    }
    return fallback;
}

// A required enumeration without fallback, matched by numeric equality with
// each index; no match throws ModelStateError.
template<class E>
E readEnumMatching(const QJsonObject &json, const char *key)
{
    const QJsonValue value = requiredValue(json, key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        for (int index = 0; index < enumCount<E>(); ++index) {
            if (number == index)
                return static_cast<E>(index);
        }
    }
    throw ModelStateError(QStringLiteral("key %1: no matching element of %2")
                              .arg(quotedKey(key), QLatin1String(EnumTraits<E>::typeName)));
}

// A required enumeration read as the value at an integer index: a
// non-integer throws ModelTypeError, an index outside the list ModelRangeError.
template<class E>
E readEnumAtIndex(const QJsonObject &json, const char *key)
{
    const qint64 index = readInt64(json, key);
    if (index < 0 || index >= enumCount<E>()) {
        throw ModelRangeError(QStringLiteral("key %1: index %2 is out of range for %3")
                                  .arg(quotedKey(key))
                                  .arg(index)
                                  .arg(QLatin1String(EnumTraits<E>::typeName)));
    }
    return static_cast<E>(index);
}

// A nested model: a required JSON object read by T::fromJson. A failure
// inside names the outer key too.
template<class T>
T readModel(const QJsonObject &json, const char *key)
{
    const QJsonObject nested = readObject(json, key);
    try {
        return T::fromJson(nested);
    } catch (const ModelError &error) {
        rethrowWithContext(error, QStringLiteral("in %1").arg(quotedKey(key)));
    }
}

// The readable elements of a list from outside, in their order. One element that cannot be
// read (a date past the year 9999, an unknown platform) must not cost the others, which other
// players' lists share: it is logged and dropped alone. `received` counts every element that
// came, readable or not, so that a pager tells a full page that lost one from the last page.
template<class T>
struct ReadableList : QList<T> {
    qsizetype received = 0;
};

// The warning line for one dropped element: "<where>: dropped element <index> of <count>: ...".
void logDroppedElement(const QString &where, qsizetype index, qsizetype count, const QString &why);

// Each element of the array read by T::fromJson; an element that is no object or does not read
// is logged with `where` and left out.
template<class T>
ReadableList<T> readReadableList(const QJsonArray &array, const QString &where)
{
    ReadableList<T> models;
    models.received = array.size();
    models.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isObject()) {
            logDroppedElement(where, index, array.size(),
                              QStringLiteral("must be an object, got ") + jsonKindName(element));
            continue;
        }
        try {
            models.append(T::fromJson(element.toObject()));
        } catch (const ModelError &error) {
            logDroppedElement(where, index, array.size(), error.message());
        }
    }
    return models;
}

// A required list of nested models, each element a JSON object; one that does not read fails
// the whole list (for an outside catalogue whose reply is all or nothing).
template<class T>
QList<T> readModelList(const QJsonObject &json, const char *key)
{
    const QJsonArray array = readArray(json, key);
    QList<T> models;
    models.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        const QString where = QStringLiteral("in %1 element %2").arg(quotedKey(key)).arg(index);
        if (!element.isObject())
            throw ModelTypeError(where + QStringLiteral(": must be an object, got ") + jsonKindName(element));
        try {
            models.append(T::fromJson(element.toObject()));
        } catch (const ModelError &error) {
            rethrowWithContext(error, where);
        }
    }
    return models;
}

// A required list of nested models whose unreadable elements are dropped as readReadableList
// does.
template<class T>
QList<T> readReadableModelList(const QJsonObject &json, const char *key)
{
    return readReadableList<T>(readArray(json, key), QStringLiteral("in ") + quotedKey(key));
}
