/*
 * Keeps one catalog on show and passes language changes on to the interface. A locale change goes
 * from the event filter to LanguageSettings as a spawned task, while showLanguage does the switch
 * itself: catalog, Qt translations, then signal. A list of live providers, shared by all
 * instances, lets any object find its provider.
 */
#include "i18n/translation_provider.h"

#include "i18n/language_settings.h"
#include "i18n/text_errors.h"
#include "platform/app_log.h"
#include "platform/spawn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>

namespace {

// Live providers, for of(): the UI thread only.
QList<TranslationProvider *> &liveProviders()
{
    static QList<TranslationProvider *> providers;
    return providers;
}

// Both parameters are taken by value so that they live in the coroutine itself. The QPointer turns
// null if the settings are destroyed, and the task then does nothing.
QCoro::Task<> applyDeviceLanguage(QPointer<LanguageSettings> settings, AppLocale language)
{
    if (settings)
        co_await settings->setLanguage(language, true);
}

} // namespace

TranslationProvider::TranslationProvider(LanguageSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_catalog(settings.currentCatalog())
{
    liveProviders().append(this);
    settings.addProvider(this);
    installQtTranslations(m_catalog->language());
    // Without an application object there is nothing to watch, so locale changes would then arrive
    // only through deviceLocalesChanged.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TranslationProvider::~TranslationProvider()
{
    liveProviders().removeAll(this);
    if (m_settings)
        m_settings->removeProvider(this);
    // The translator is a member, so it is taken out of the application while it still exists.
    if (m_qtTranslatorInstalled)
        QCoreApplication::removeTranslator(&m_qtTranslator);
}

void TranslationProvider::setChild(QObject *child)
{
    m_child = child;
}

// Tests each object on the way up, first as a provider and then as a provider's child, before
// moving to its parent, so the nearest one wins. A null context skips the loop and throws.
TranslationProvider &TranslationProvider::of(const QObject *context)
{
    for (const QObject *object = context; object; object = object->parent()) {
        if (auto *provider = qobject_cast<TranslationProvider *>(const_cast<QObject *>(object)))
            return *provider;
        for (TranslationProvider *provider : std::as_const(liveProviders())) {
            if (provider->m_child == object)
                return *provider;
        }
    }
    throw MissingTranslationProvider(
        "TranslationProvider: no TranslationProvider above this object; wrap the application root in a "
        "TranslationProvider");
}

void TranslationProvider::deviceLocalesChanged(const QStringList &tags)
{
    if (!m_settings || !m_settings->followDevice())
        return;
    // value(0) gives an empty string for an empty list instead of failing, and that resolves to
    // English.
    const AppLocale language = LanguageSettings::resolveLanguageTag(tags.value(0));
    spawn(applyDeviceLanguage(m_settings, language), QStringLiteral("TranslationProvider"));
}

bool TranslationProvider::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events meant for other objects, hence the test
    // of the receiver. The event itself is not consumed.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance() && m_settings)
        deviceLocalesChanged(m_settings->deviceLocales());
    return QObject::eventFilter(watched, event);
}

void TranslationProvider::showLanguage(AppLocale language)
{
    if (!m_settings)
        return;
    std::shared_ptr<const TextCatalog> catalog = m_settings->catalog(language);
    // A language that is not built yet falls back to the settings' current catalog, so m_catalog
    // never becomes null.
    if (!catalog)
        catalog = m_settings->currentCatalog();
    // Compares pointers, not contents.
    if (catalog == m_catalog)
        return; // the same texts: nothing to rebuild
    // The catalog is replaced before the translator and the signal, because handlers of either may
    // read the texts at once and must get the new ones.
    m_catalog = std::move(catalog);
    installQtTranslations(m_catalog->language());
    emit textsChanged(m_catalog->language());
}

void TranslationProvider::installQtTranslations(AppLocale language)
{
    // The same translator object is reused, so the old language is withdrawn before loading.
    // Clearing the flag keeps it correct if the load fails: Qt's own texts then have no
    // translation from here, and the destructor removes nothing.
    if (m_qtTranslatorInstalled) {
        QCoreApplication::removeTranslator(&m_qtTranslator);
        m_qtTranslatorInstalled = false;
    }
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name = QStringLiteral("qtbase_") + languageCode(language);
    if (!m_qtTranslator.load(name, directory)) {
        appLog().warning(QStringLiteral("TranslationProvider: no Qt translations ") + name + QStringLiteral(" in ")
                         + directory);
        return;
    }
    m_qtTranslatorInstalled = QCoreApplication::installTranslator(&m_qtTranslator);
}

// The reference belongs to the catalog shown now; it should not be kept across a language change,
// when the provider lets go of that catalog.
const TextCatalog &textsOf(const QObject *context)
{
    return TranslationProvider::of(context).texts();
}
