#include "i18n/language_settings.h"

#include "i18n/text_errors.h"
#include "i18n/translation_provider.h"
#include "platform/alive_check.h"

#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>

#include <qcoro/qcorosignal.h>

#include <utility>

namespace {

// The supported languages as locales: a language code alone.
struct SupportedLocale {
    AppLocale locale;
    QString language;
    QString script;
    QString country;
};

QList<SupportedLocale> supportedLocales()
{
    QList<SupportedLocale> locales;
    for (const AppLocale locale : AppLocaleInfo::supported)
        locales << SupportedLocale{locale, languageCode(locale), QString(), QString()};
    return locales;
}

} // namespace

LanguageSettings::LanguageSettings(DeviceLocales deviceLocales, QObject *parent)
    : QObject(parent)
    , m_deviceLocales(std::move(deviceLocales))
{
    m_catalogs.insert(AppLocaleInfo::baseLocale, buildCatalogNow(AppLocaleInfo::baseLocale));
}

LanguageSettings::~LanguageSettings()
{
    for (const auto &provider : std::as_const(m_providers)) {
        if (provider)
            provider->m_settings = nullptr;
    }
}

LanguageSettings &LanguageSettings::instance()
{
    // Lives as long as the process; providers and subscribers may hold on
    // to it until the very end.
    static auto *settings = new LanguageSettings();
    return *settings;
}

QStringList LanguageSettings::systemLocales()
{
    return QLocale::system().uiLanguages();
}

QStringList LanguageSettings::deviceLocales() const
{
    return m_deviceLocales ? m_deviceLocales() : QStringList();
}

QCoro::Task<AppLocale> LanguageSettings::useDeviceLanguage()
{
    const AppLocale language = resolveLanguageTag(deviceLocales().value(0));
    co_return co_await setLanguage(language, true);
}

QCoro::Task<AppLocale> LanguageSettings::setLanguage(AppLocale language, bool followDevice)
{
    const AliveCheck alive(this);
    co_await ensureCatalog(language);
    if (!alive)
        co_return language;

    const bool changed = !m_languageSet || m_current != language;
    m_languageSet = true;
    m_current = language;
    if (changed) {
        // Subscribers hear of the change after this call, never inside it.
        QMetaObject::invokeMethod(
            this, [this, language] { emit languageChanges(language); }, Qt::QueuedConnection);
    }
    const auto providers = m_providers;
    for (const auto &provider : providers) {
        if (provider)
            provider->showLanguage(language);
    }
    if (alive)
        m_followDevice = followDevice;
    co_return language;
}

QCoro::Task<> LanguageSettings::ensureCatalog(AppLocale language)
{
    const AliveCheck alive(this);
    if (m_catalogs.contains(language))
        co_return;
    if (m_loading.contains(language)) {
        // Another call is building it. Waiting for that build keeps the
        // current language and its texts in step: a subscriber that reads
        // currentTexts() on the change event gets the new language's texts.
        // (Should the settings go away meanwhile, this wait never ends; the
        // process-wide instance never does.)
        while (alive && m_loading.contains(language))
            co_await qCoro(this, &LanguageSettings::catalogBuildFinished);
        if (alive && !m_catalogs.contains(language))
            throw CatalogError("LanguageSettings: the catalog of " + appLocaleName(language).toStdString()
                               + " could not be built");
        co_return;
    }

    m_loading.insert(language);
    std::shared_ptr<const TextCatalog> built;
    try {
        built = co_await buildCatalog(language);
    } catch (...) {
        if (alive) {
            m_loading.remove(language);
            emit catalogBuildFinished(language);
        }
        throw; // the caller's spawn or await reports it
    }
    if (!alive)
        co_return;
    m_catalogs.insert(language, std::move(built));
    m_loading.remove(language);
    emit catalogBuildFinished(language);
}

AppLocale LanguageSettings::currentLanguage() const
{
    return m_languageSet ? m_current : AppLocaleInfo::baseLocale;
}

std::shared_ptr<const TextCatalog> LanguageSettings::currentCatalog() const
{
    const auto current = m_catalogs.value(currentLanguage());
    return current ? current : m_catalogs.value(AppLocaleInfo::baseLocale);
}

const TextCatalog &LanguageSettings::currentTexts() const
{
    return *currentCatalog();
}

std::shared_ptr<const TextCatalog> LanguageSettings::catalog(AppLocale language) const
{
    return m_catalogs.value(language);
}

void LanguageSettings::addProvider(TranslationProvider *provider)
{
    m_providers.append(provider);
}

void LanguageSettings::removeProvider(TranslationProvider *provider)
{
    m_providers.removeIf([provider](const QPointer<TranslationProvider> &p) { return !p || p == provider; });
}

AppLocale LanguageSettings::resolveDeviceLocale(const QString &languageCode, const QString &scriptCode,
                                                const QString &countryCode)
{
    const QList<SupportedLocale> supported = supportedLocales();
    // 1. The same language, script and country.
    for (const SupportedLocale &locale : supported) {
        if (locale.language == languageCode && locale.script == scriptCode && locale.country == countryCode)
            return locale.locale;
    }
    // 2. The only supported locale of that language.
    QList<SupportedLocale> candidates;
    for (const SupportedLocale &locale : supported) {
        if (locale.language == languageCode)
            candidates << locale;
    }
    if (candidates.size() == 1)
        return candidates.first().locale;
    // 3. No locale of that language: the first one of the same country, else the base.
    if (candidates.isEmpty()) {
        for (const SupportedLocale &locale : supported) {
            if (locale.country == countryCode)
                return locale.locale;
        }
        return AppLocaleInfo::baseLocale;
    }
    // 4. Several of that language: prefer the country, else the first.
    if (!countryCode.isEmpty()) {
        for (const SupportedLocale &locale : candidates) {
            if (locale.country == countryCode)
                return locale.locale;
        }
    }
    return candidates.first().locale;
}

AppLocale LanguageSettings::resolveLanguageTag(const QString &tag)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{2,3})(?:[-_]([A-Za-z]{4}))?(?:[-_]([A-Z]{2}|[0-9]{3}))?$"));
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return AppLocaleInfo::baseLocale;
    return resolveDeviceLocale(match.captured(1), match.captured(2), match.captured(3));
}
