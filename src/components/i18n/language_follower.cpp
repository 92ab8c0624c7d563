/*
 * Gives widgets the current texts and calls them back when the language of those texts differs
 * from the one last seen.
 */
#include "components/i18n/language_follower.h"

#include "i18n/language_settings.h"

#include <QObject>

#include <memory>

const TextCatalog &appTexts()
{
    return LanguageSettings::instance().currentTexts();
}

void followLanguage(QObject *owner, std::function<void()> retranslate)
{
    // A lambda's captures are const when it runs, so the last language sits behind a pointer it
    // can write through.
    auto shown = std::make_shared<AppLocale>(LanguageSettings::instance().currentTexts().language());
    QObject::connect(&LanguageSettings::instance(), &LanguageSettings::languageChanges, owner,
                     [shown, retranslate = std::move(retranslate)](AppLocale) {
                         // The signal's argument is ignored: what counts is the language of the
                         // texts now in use.
                         const AppLocale now = LanguageSettings::instance().currentTexts().language();
                         if (now == *shown)
                             return;
                         *shown = now;
                         retranslate();
                     });
}
