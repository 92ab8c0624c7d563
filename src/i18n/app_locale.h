#pragma once

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>

class TextCatalog;

// The languages of the user interface.
enum class AppLocale { en, es };

// "en", "es".
QString languageCode(AppLocale locale);
// The text form: "AppLocale.en", "AppLocale.es".
QString appLocaleName(AppLocale locale);

struct AppLocaleInfo {
    static constexpr AppLocale baseLocale = AppLocale::en;
    static constexpr std::array<AppLocale, 2> supported = {AppLocale::en, AppLocale::es};

    // The supported languages as locales of the language alone, in order.
    static QList<QLocale> supportedLocales();
};

// A new catalog of the language. The Spanish texts are read on first demand,
// after a turn of the event loop, so that the interface keeps the English
// texts until they are ready. Fails with CatalogError when the texts are
// unreadable or malformed.
QCoro::Task<std::shared_ptr<const TextCatalog>> buildCatalog(AppLocale locale);
// The same, at once; used for the English catalog that must exist from the start.
std::shared_ptr<const TextCatalog> buildCatalogNow(AppLocale locale);
// Starts reading the English catalog on the calling thread, any thread, before the
// first buildCatalogNow asks for it; that call then takes it (or its error) from here.
void prebuildBaseCatalog();

Q_DECLARE_METATYPE(AppLocale)
