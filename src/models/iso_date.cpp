#include "models/iso_date.h"

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    if (parsed.timeSpec() == Qt::LocalTime)
        return parsed;
    return parsed.toUTC();
}

QString isoDateText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const bool local = value.timeSpec() == Qt::LocalTime;
    const QDateTime held = local ? value : value.toUTC();
    const QDate date = held.date();
    const QTime time = held.time();
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second(),
                                     time.msec());
    if (!local)
        text += QLatin1Char('Z');
    return text;
}
