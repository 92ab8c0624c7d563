#include "i18n/app_locale.h"

#include "i18n/text_catalog.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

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

namespace {

using CatalogFuture = std::future<std::shared_ptr<const TextCatalog>>;

// The English catalog being read ahead, until buildCatalogNow takes it.
std::mutex prebuiltMutex;
std::optional<CatalogFuture> prebuilt;

} // namespace

void prebuildBaseCatalog()
{
    std::packaged_task<std::shared_ptr<const TextCatalog>()> read(
        [] { return TextCatalog::fromResource(AppLocaleInfo::baseLocale); });
    {
        const std::lock_guard lock(prebuiltMutex);
        if (prebuilt)
            return;
        prebuilt = read.get_future();
    }
    read();
}

std::shared_ptr<const TextCatalog> buildCatalogNow(AppLocale locale)
{
    if (locale == AppLocaleInfo::baseLocale) {
        std::optional<CatalogFuture> ahead;
        {
            const std::lock_guard lock(prebuiltMutex);
            ahead.swap(prebuilt);
        }
        // Taken once (with its error, if reading failed); a later call reads the texts again.
        if (ahead)
            return ahead->get();
    }
    return TextCatalog::fromResource(locale);
}
