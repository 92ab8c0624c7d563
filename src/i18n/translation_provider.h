#pragma once

#include "i18n/app_locale.h"
#include "i18n/text_catalog.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>

#include <memory>

class LanguageSettings;

// Sits above the application root and tells it when the texts change. It
// shows one catalog at a time; when LanguageSettings hands it a language
// whose catalog differs from the shown one it switches, installs Qt's own
// translations (standard dialog buttons and the like) for that language and
// emits textsChanged. Installing them also makes Qt send LanguageChange to
// every widget. While the settings follow the device, a change of the
// system locale (QEvent::LocaleChange on the application) is applied.
class TranslationProvider : public QObject
{
    Q_OBJECT

public:
    explicit TranslationProvider(LanguageSettings &settings, QObject *parent = nullptr);
    ~TranslationProvider() override;

    // The one element below the provider, usually the application root;
    // not owned. Widgets cannot have a plain QObject parent, so of() finds
    // the provider through this as well as through the parent chain.
    void setChild(QObject *child);
    QObject *child() const { return m_child; }

    const TextCatalog &texts() const { return *m_catalog; }
    AppLocale language() const { return m_catalog->language(); }
    // The locale of the shown catalog's language, for the toolkit.
    QLocale locale() const { return QLocale(languageCode(language())); }

    // The nearest provider above the object (the object itself, its
    // parents, or the child of a provider). Fails with
    // MissingTranslationProvider when there is none.
    static TranslationProvider &of(const QObject *context);

    // A new list of the device's preferred locales: applied only while the
    // settings follow the device. An empty list or a malformed first tag
    // gives English.
    void deviceLocalesChanged(const QStringList &tags);

signals:
    // The shown catalog has changed; texts read from it must be read again.
    void textsChanged(AppLocale language);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LanguageSettings;
    void showLanguage(AppLocale language);
    void installQtTranslations(AppLocale language);

    LanguageSettings *m_settings;
    std::shared_ptr<const TextCatalog> m_catalog;
    QPointer<QObject> m_child;
    QTranslator m_qtTranslator;
    bool m_qtTranslatorInstalled = false;
};

// The catalog of the nearest provider above the object; connect to that
// provider's textsChanged to read again when it changes.
const TextCatalog &textsOf(const QObject *context);
