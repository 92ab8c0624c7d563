#include "i18n/app_locale.h"

#include "i18n/text_catalog.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

QString languageCode(AppLocale locale)
{
    switch (locale) {
    case AppLocale::en: return QStringLiteral("en");
    case AppLocale::es: return QStringLiteral("es");
    }
    return QStringLiteral("en");
}

QString appLocaleName(AppLocale locale)
{
    return QStringLiteral("AppLocale.") + languageCode(locale);
}

QList<QLocale> AppLocaleInfo::supportedLocales()
{
    QList<QLocale> locales;
    for (const AppLocale locale : supported)
        locales << QLocale(languageCode(locale));
    return locales;
}

QCoro::Task<std::shared_ptr<const TextCatalog>> buildCatalog(AppLocale locale)
{
    if (locale != AppLocaleInfo::baseLocale) {
        // Built on first demand: give the event loop a turn before reading,
        // as a separately loaded module would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    co_return TextCatalog::fromResource(locale);
}

std::shared_ptr<const TextCatalog> buildCatalogNow(AppLocale locale)
{
    return TextCatalog::fromResource(locale);
}
