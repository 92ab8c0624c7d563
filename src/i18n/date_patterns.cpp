#include "i18n/date_patterns.h"

#include "platform/app_log.h"

#include <QLocale>

namespace {

struct Mapping {
    QStringView pattern;
    // Qt's format; empty: the language's own, below.
    QStringView format;
};

// "Ap" is the locale's own AM/PM text ("PM", "p. m."); with it "hh" counts 1 to 12.
constexpr Mapping kFormats[] = {
    {u"EEEE, d MMMM yyyy - hh:mm a", u"dddd, d MMMM yyyy - hh:mm Ap"},
    {u"EEE, d MMM", u"ddd, d MMM"},
    {u"dd/MM", u"dd/MM"},
    {u"HH:mm", u"HH:mm"},
    {u"Hm", u"HH:mm"},
    {u"jm", u""},
    {u"yMMMMd", u""},
};

QString languageFormat(QStringView pattern, AppLocale language, const QLocale &locale)
{
    if (pattern == u"jm")
        return locale.timeFormat(QLocale::ShortFormat);
    // Qt's long dates carry the weekday; the long date alone is written per language.
    switch (language) {
    case AppLocale::en: return QStringLiteral("MMMM d, yyyy");
    case AppLocale::es: return QStringLiteral("d 'de' MMMM 'de' yyyy");
    }
    return locale.dateFormat(QLocale::LongFormat);
}

} // namespace

QString formatDatePattern(const QDateTime &when, QStringView pattern, AppLocale language)
{
    const QLocale locale(languageCode(language));
    const QDateTime local = when.toLocalTime();
    for (const Mapping &mapping : kFormats) {
        if (mapping.pattern != pattern)
            continue;
        const QString format
            = mapping.format.isEmpty() ? languageFormat(pattern, language, locale) : mapping.format.toString();
        return locale.toString(local, format);
    }
    appLog().error(QStringLiteral("formatDatePattern: unknown pattern \"") + pattern.toString()
                   + QStringLiteral("\", the short form used"));
    return locale.toString(local, QLocale::ShortFormat);
}
