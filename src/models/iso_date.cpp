#include "models/iso_date.h"

namespace {

// The text form holds four-digit years only. An offset, a rounded fraction or
// the local zone can move a value read near either end outside them, and such
// a value could not be written back as text that reads again.
bool fitsTextForm(const QDateTime &value)
{
    // Conversions move a value by less than a day, and the local one is costly.
    const int year = value.date().year();
    if (year > 1 && year < 9999)
        return true;
    const auto inRange = [](const QDateTime &form) {
        const int year = form.date().year();
        return year >= 1 && year <= 9999;
    };
    return inRange(value.toUTC()) && inRange(value.toLocalTime());
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid() || !fitsTextForm(parsed))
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
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                                     time.hour(), time.minute(), time.second(), time.msec());
    if (!local)
        text += QLatin1Char('Z');
    return text;
}
