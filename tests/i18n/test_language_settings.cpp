/*
 * Checks how the app language is chosen, switched and announced. The rules for tags and codes run
 * from tables without a settings object, while the tests of switching build a LanguageSettings on
 * a device list given by device() and drive its coroutines with QCoro::waitFor. A switch and its
 * languageChanges signal are separate steps: the signal comes later from the event loop, so the
 * tests wait for it with QTRY_COMPARE. Spanish also needs its catalog built before the switch
 * takes place, whereas the English one is there from the start.
 */
#include "i18n/app_locale.h"
#include "i18n/language_settings.h"
#include "i18n/text_catalog.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

LanguageSettings::DeviceLocales device(const QStringList &tags)
{
    // The list is captured by copy, so the function stays valid after the caller's temporary list
    // is gone.
    return [tags] { return tags; };
}

} // namespace

class TestLanguageSettings : public QObject
{
    Q_OBJECT

private slots:
    void localesHaveTheirCodes()
    {
        // The numeric values are pinned along with the names, so reordering the enum fails here.
        QCOMPARE(int(AppLocale::en), 0);
        QCOMPARE(int(AppLocale::es), 1);
        QCOMPARE(languageCode(AppLocale::en), QStringLiteral("en"));
        QCOMPARE(languageCode(AppLocale::es), QStringLiteral("es"));
        QCOMPARE(appLocaleName(AppLocale::es), QStringLiteral("AppLocale.es"));
        QCOMPARE(AppLocaleInfo::baseLocale, AppLocale::en);
        const QList<QLocale> locales = AppLocaleInfo::supportedLocales();
        QCOMPARE(locales.size(), 2);
        // The list has the order of the enum values: English at 0, Spanish at 1.
        QCOMPARE(locales[0].language(), QLocale::English);
        QCOMPARE(locales[1].language(), QLocale::Spanish);
    }

    // Spanish needs a lower-case es as the language part and well-formed parts after it. The other
    // rows fall back to English, whether they name another language or cannot be read as a tag.
    void deviceLanguageRule_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<AppLocale>("expected");
        // clang-format off
        QTest::newRow("es") << "es" << AppLocale::es;
        QTest::newRow("es_MX") << "es_MX" << AppLocale::es;
        QTest::newRow("es-419") << "es-419" << AppLocale::es;
        QTest::newRow("es-ES") << "es-ES" << AppLocale::es;
        QTest::newRow("es-Latn-MX") << "es-Latn-MX" << AppLocale::es;
        QTest::newRow("en_US") << "en_US" << AppLocale::en;
        QTest::newRow("en") << "en" << AppLocale::en;
        QTest::newRow("en-GB") << "en-GB" << AppLocale::en;
        QTest::newRow("de") << "de" << AppLocale::en;
        QTest::newRow("fr-FR") << "fr-FR" << AppLocale::en;
        QTest::newRow("pt-BR") << "pt-BR" << AppLocale::en;
        // The region does not decide: ca-ES has ES as its country but ca as its language, so the
        // answer is English.
        QTest::newRow("ca-ES, Spain but not Spanish") << "ca-ES" << AppLocale::en;
        QTest::newRow("empty") << "" << AppLocale::en;
        QTest::newRow("C") << "C" << AppLocale::en;
        QTest::newRow("upper-case language") << "ES" << AppLocale::en;
        // Starting with es is not enough. es_MX above gives Spanish, but the lower-case region
        // here makes the whole tag fall back to English.
        QTest::newRow("lower-case region") << "es_mx" << AppLocale::en;
        QTest::newRow("trailing separator") << "es-" << AppLocale::en;
        QTest::newRow("encoding suffix") << "es_ES.UTF-8" << AppLocale::en;
        // clang-format on
    }

    void deviceLanguageRule()
    {
        QFETCH(QString, tag);
        QFETCH(AppLocale, expected);
        QCOMPARE(LanguageSettings::resolveLanguageTag(tag), expected);
    }

    // The same rule for a locale that is already split into its codes. The language code decides,
    // and adding a script or a country does not change the answer in these rows.
    void deviceLanguageRuleOnCodes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<AppLocale>("expected");
        // clang-format off
        QTest::newRow("es alone") << "es" << "" << "" << AppLocale::es;
        QTest::newRow("es with script and country") << "es" << "Latn" << "MX" << AppLocale::es;
        QTest::newRow("en with country") << "en" << "" << "US" << AppLocale::en;
        QTest::newRow("other language, no country") << "de" << "" << "" << AppLocale::en;
        QTest::newRow("other language with country") << "de" << "" << "DE" << AppLocale::en;
        QTest::newRow("nothing") << "" << "" << "" << AppLocale::en;
        // clang-format on
    }

    void deviceLanguageRuleOnCodes()
    {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(AppLocale, expected);
        QCOMPARE(LanguageSettings::resolveDeviceLocale(language, script, country), expected);
    }

    void startsInEnglishWithoutStoringAnything()
    {
        {
            // This object switches to Spanish and is destroyed before the next one is made. The
            // English start below therefore shows that the choice did not carry over.
            LanguageSettings earlier(device({QStringLiteral("es-ES")}));
            QCOMPARE(QCoro::waitFor(earlier.useDeviceLanguage()), AppLocale::es);
        }
        LanguageSettings settings(device({QStringLiteral("en-US")}));
        QCOMPARE(settings.currentLanguage(), AppLocale::en);
        QCOMPARE(settings.currentTexts().language(), AppLocale::en);
        QCOMPARE(settings.currentTexts().general().back(), QStringLiteral("Back"));
        // Following the device is off at the start. useDeviceLanguage turns it on, and so does a
        // true second argument to setLanguage.
        QVERIFY(!settings.followDevice());
        // Spanish is built on first demand only.
        QVERIFY(settings.catalog(AppLocale::en));
        QVERIFY(!settings.catalog(AppLocale::es));
    }

    // The addresses are compared, so both calls have to give the very same object and not two
    // equal ones.
    void theProcessHasOneInstance() { QCOMPARE(&LanguageSettings::instance(), &LanguageSettings::instance()); }

    void useDeviceLanguageTakesTheFirstPreferredLocale_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<AppLocale>("expected");
        // clang-format off
        QTest::newRow("Mexican Spanish") << QStringList{"es-MX", "en-US"} << AppLocale::es;
        // Only the first entry is looked at: de-DE decides for English although es-ES comes right
        // after it.
        QTest::newRow("German before Spanish") << QStringList{"de-DE", "es-ES"} << AppLocale::en;
        QTest::newRow("English") << QStringList{"en-US"} << AppLocale::en;
        QTest::newRow("none") << QStringList{} << AppLocale::en;
        // clang-format on
    }

    void useDeviceLanguageTakesTheFirstPreferredLocale()
    {
        QFETCH(QStringList, tags);
        QFETCH(AppLocale, expected);
        LanguageSettings settings(device(tags));
        // The spy has to be in place before the call, because waitFor may run the event loop and
        // deliver the signal before it returns.
        QSignalSpy changes(&settings, &LanguageSettings::languageChanges);
        QCOMPARE(QCoro::waitFor(settings.useDeviceLanguage()), expected);
        QCOMPARE(settings.currentLanguage(), expected);
        QCOMPARE(settings.currentTexts().language(), expected);
        QVERIFY(settings.followDevice());
        // The first setting is always a change, English included.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).value<AppLocale>(), expected);
    }

    void aChangeReachesASubscriberOnceAfterTheCall()
    {
        LanguageSettings settings(device({}));
        QList<AppLocale> heard;
        connect(&settings, &LanguageSettings::languageChanges, this,
                [&heard](AppLocale language) { heard << language; });

        // The English catalog exists, so the call completes at once; the event comes after it.
        auto first = settings.setLanguage(AppLocale::en, false);
        QVERIFY(first.isReady());
        // The event loop has not run since the call, so an empty list shows that the signal is not
        // sent from inside setLanguage.
        QCOMPARE(heard, QList<AppLocale>());
        QTRY_COMPARE(heard, QList<AppLocale>{AppLocale::en});

        // The same language again is no change.
        QCoro::waitFor(settings.setLanguage(AppLocale::en, true));
        // The second argument is stored even when the language stays the same: followDevice is now
        // true, yet no signal follows.
        QVERIFY(settings.followDevice());
        // A while for an event that should never come.
        QTest::qWait(20);
        QCOMPARE(heard, QList<AppLocale>{AppLocale::en});

        QCOMPARE(QCoro::waitFor(settings.setLanguage(AppLocale::es, false)), AppLocale::es);
        QVERIFY(!settings.followDevice());
        QTRY_COMPARE(heard, (QList<AppLocale>{AppLocale::en, AppLocale::es}));
        // A while for a third event that should never come.
        QTest::qWait(20);
        QCOMPARE(heard.size(), 2);
    }

    void englishStaysUntilTheSpanishCatalogIsBuilt()
    {
        LanguageSettings settings(device({}));
        QSignalSpy changes(&settings, &LanguageSettings::languageChanges);
        auto task = settings.setLanguage(AppLocale::es, false);
        // The task is still waiting for the Spanish catalog. Until it ends, the language and the
        // texts both have to stay English, so a page drawn meanwhile is not half switched.
        QVERIFY(!task.isReady());
        QCOMPARE(settings.currentLanguage(), AppLocale::en);
        QCOMPARE(settings.currentTexts().general().back(), QStringLiteral("Back"));
        // A QCoro task can be moved but not copied, hence the std::move. waitFor runs the event
        // loop until the build and the switch are done.
        QCOMPARE(QCoro::waitFor(std::move(task)), AppLocale::es);
        QCOMPARE(settings.currentLanguage(), AppLocale::es);
        QCOMPARE(settings.currentTexts().general().back(), QStringLiteral("Atrás"));
        QTRY_COMPARE(changes.size(), 1);
    }

    void overlappingCallsBuildOnceAndSwitchWithTheTexts()
    {
        LanguageSettings settings(device({}));
        QSignalSpy builds(&settings, &LanguageSettings::catalogBuildFinished);
        QList<AppLocale> textsAtEvent;
        // The texts are read inside the handler, at the moment of the signal. Reading them after
        // the test's wait would not show whether they were switched before the signal went out.
        connect(&settings, &LanguageSettings::languageChanges, this,
                [&] { textsAtEvent << settings.currentTexts().language(); });

        auto first = settings.setLanguage(AppLocale::es, false);
        auto second = settings.setLanguage(AppLocale::es, true);
        // Neither switches before the texts are there.
        QCOMPARE(settings.currentLanguage(), AppLocale::en);
        // The later call is awaited first, so the outcome must not depend on the order in which
        // the callers wait.
        QCOMPARE(QCoro::waitFor(std::move(second)), AppLocale::es);
        QCOMPARE(QCoro::waitFor(std::move(first)), AppLocale::es);
        // Two calls asked for Spanish before it was there, but they have to share a single build.
        QCOMPARE(builds.size(), 1);
        // A subscriber reading the texts on the event gets Spanish ones.
        QTRY_COMPARE(textsAtEvent, QList<AppLocale>{AppLocale::es});
        // A while for a second event that should never come.
        QTest::qWait(20);
        QCOMPARE(textsAtEvent.size(), 1);
    }

    void quickSwitchesEndInTheLastLanguageSet()
    {
        LanguageSettings settings(device({}));
        // Spanish is built here so that neither of the two calls under test has to wait for a
        // catalog.
        QCoro::waitFor(settings.setLanguage(AppLocale::es, false));
        QCoreApplication::sendPostedEvents(); // the event of that first change
        QList<AppLocale> heard;
        connect(&settings, &LanguageSettings::languageChanges, this,
                [&heard](AppLocale language) { heard << language; });
        auto toEnglish = settings.setLanguage(AppLocale::en, false);
        auto backToSpanish = settings.setLanguage(AppLocale::es, false);
        // Both calls have ended before the event loop runs, so the language went to English and
        // back in between. The net effect is no change, but both steps still have to be announced.
        QVERIFY(toEnglish.isReady() && backToSpanish.isReady());
        QCOMPARE(settings.currentLanguage(), AppLocale::es);
        // Each change is heard once, in order.
        QTRY_COMPARE(heard, (QList<AppLocale>{AppLocale::en, AppLocale::es}));
    }
};

// A core application without a display is enough: it provides the event loop that the delayed
// signals and the coroutines need.
QTEST_GUILESS_MAIN(TestLanguageSettings)
#include "test_language_settings.moc"
