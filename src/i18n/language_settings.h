#pragma once

#include "i18n/app_locale.h"
#include "i18n/text_catalog.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class TranslationProvider;

// The language of the interface: the built catalogs, the current language
// and its change stream. The language is never stored; every start follows
// the device language again. Used from the UI thread only.
class LanguageSettings : public QObject
{
    Q_OBJECT

public:
    // The operating system's preferred locales as tags, most preferred first.
    using DeviceLocales = std::function<QStringList()>;

    // The English catalog is built at once; the Spanish one on first demand.
    // Fails with CatalogError when the English texts are unreadable.
    explicit LanguageSettings(DeviceLocales deviceLocales = systemLocales, QObject *parent = nullptr);
    ~LanguageSettings() override;

    // The process-wide instance, created on first use.
    static LanguageSettings &instance();
    static QStringList systemLocales();

    // Resolves the first preferred device locale and sets it, following the
    // device from then on. Gives the language that was set.
    QCoro::Task<AppLocale> useDeviceLanguage();
    // Builds the language's catalog if needed (the interface keeps the old
    // texts meanwhile), makes it current, tells the providers and gives it.
    QCoro::Task<AppLocale> setLanguage(AppLocale language, bool followDevice);

    // English until a language has been set.
    AppLocale currentLanguage() const;
    // The current language's catalog, or English while that is not built.
    const TextCatalog &currentTexts() const;
    // The built catalog of a language, or null.
    std::shared_ptr<const TextCatalog> catalog(AppLocale language) const;
    bool followDevice() const { return m_followDevice; }
    QStringList deviceLocales() const;

    // Every locale whose language is "es" gives Spanish, anything else English.
    static AppLocale resolveDeviceLocale(const QString &languageCode, const QString &scriptCode,
                                         const QString &countryCode);
    // The same for a tag such as "es", "es_MX", "es-419" or "zh-Hant-TW": a
    // language of two or three lower-case letters, an optional script of four
    // letters and an optional region of two upper-case letters or three
    // digits, joined by "-" or "_". Any other tag gives English.
    static AppLocale resolveLanguageTag(const QString &tag);

signals:
    // One event per change of the current language, delivered after the
    // call that made it has returned.
    void languageChanges(AppLocale language);
    // A catalog build has ended, successfully or not.
    void catalogBuildFinished(AppLocale language);

private:
    friend class TranslationProvider;
    void addProvider(TranslationProvider *provider);
    void removeProvider(TranslationProvider *provider);
    QCoro::Task<> ensureCatalog(AppLocale language);
    std::shared_ptr<const TextCatalog> currentCatalog() const;

    DeviceLocales m_deviceLocales;
    QHash<AppLocale, std::shared_ptr<const TextCatalog>> m_catalogs;
    QSet<AppLocale> m_loading;
    bool m_followDevice = false;
    bool m_languageSet = false;
    AppLocale m_current = AppLocaleInfo::baseLocale;
    QList<QPointer<TranslationProvider>> m_providers;
};
