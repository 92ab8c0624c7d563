/*
 * Converts lists to and from the compact JSON text kept in a single column. Both readers take an
 * empty text as an empty list before parsing, but differ on damage: the platform reader throws
 * StoreReadError at the first bad element, while the text reader logs the problem and returns an
 * empty list.
 */
#include "database/codecs/list_converters.h"

#include "database/codecs/app_value_serializer.h"
#include "database/store_error.h"
#include "platform/app_log.h"

#include <QJsonArray>
#include <QJsonDocument>

QString PlatformListConverter::toSql(const QList<PlatformId> &platforms)
{
    QJsonArray array;
    for (PlatformId platform : platforms)
        array.append(rawgId(platform));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<PlatformId> PlatformListConverter::fromSql(const QString &text)
{
    // An empty text is not valid JSON, so without this return it would end in the parse error
    // below.
    if (text.isEmpty())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw StoreReadError(QStringLiteral("PlatformListConverter: not JSON: ") + parseError.errorString());
    if (!document.isArray())
        throw StoreReadError(QStringLiteral("PlatformListConverter: not a JSON array: ") + text);
    QList<PlatformId> platforms;
    for (const QJsonValue &element : document.array()) {
        const double number = element.toDouble(-1);
        const int id = int(number);
        // Converting the int back to double exposes a lost fraction: 4.5 becomes 4, which differs
        // from 4.5, so it is refused rather than read as platform 4.
        if (!element.isDouble() || double(id) != number)
            throw StoreReadError(QStringLiteral("PlatformListConverter: no platform has the id ")
                                 + jsonElementText(element));
        // The lookup's own exception is turned into StoreReadError, so an unknown id reaches the
        // caller as the same type as the other failures here.
        try {
            platforms << platformIdFromId(id);
        } catch (const std::exception &error) {
            throw StoreReadError(QStringLiteral("PlatformListConverter: no platform has the id %1: %2")
                                     .arg(id)
                                     .arg(QString::fromUtf8(error.what())));
        }
    }
    return platforms;
}

QString StringListConverter::toSql(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QStringList StringListConverter::fromSql(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("[]"))
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    QString problem;
    if (parseError.error != QJsonParseError::NoError)
        problem = parseError.errorString();
    else if (!document.isArray())
        problem = QStringLiteral("not a JSON array");
    if (!problem.isEmpty()) {
        // A damaged list must not cost the whole row: it reads as empty.
        appLog().debug(QStringLiteral("StringListConverter: Error parsing string list: ") + problem);
        return {};
    }
    // Elements keep their order and number: ["a",1,null] gives the texts a, 1 and null.
    QStringList texts;
    for (const QJsonValue &element : document.array())
        texts << jsonElementText(element);
    return texts;
}
