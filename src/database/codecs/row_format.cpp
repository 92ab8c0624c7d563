/*
 * Holds the longer text and JSON forms of date-times and lists.
 */
#include "database/codecs/row_format.h"

QString dateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    // Local times are written as they stand, without a zone. Other kinds are converted first, so
    // 18:30 at offset +02:00 is written as 16:30 with a Z.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return value.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString fieldText(const QStringList &value)
{
    return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString fieldText(const QList<PlatformId> &value)
{
    QStringList texts;
    for (PlatformId platform : value)
        texts << enumText(platform);
    return fieldText(texts);
}

QJsonValue jsonField(const QList<PlatformId> &value)
{
    QJsonArray array;
    for (PlatformId platform : value)
        array.append(enumIndex(platform));
    return array;
}
