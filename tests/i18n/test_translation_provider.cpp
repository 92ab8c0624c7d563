/*
 * Checks that one provider keeps its texts, locale and installed Qt translations in step with a
 * LanguageSettings object. A test usually builds the settings, then a provider on them, changes
 * the language through a coroutine and reads the result back from the provider. The device's
 * language list comes from the deviceTags field through a callback, so a test can change the
 * device under settings that already exist. Qt's own catalogs are probed with one known button
 * text, which shows whether a translator is installed in the application.
 */
#include "i18n/language_settings.h"
#include "i18n/text_errors.h"
#include "i18n/translation_provider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

class TestTranslationProvider : public QObject
{
    Q_OBJECT

    QStringList deviceTags;

    // The lambda reads deviceTags when it is called, not when it is made, so a later assignment to
    // the field is what the settings see next. It captures this and must not outlive the test
    // object.
    LanguageSettings::DeviceLocales device()
    {
        return [this] { return deviceTags; };
    }

    // A standard button text out of Qt's own catalogs.
    static QString qtCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

private slots:
    // Qt Test runs this before each test function and each data row, so a test that changed
    // deviceTags does not affect the next.
    void init() { deviceTags = {QStringLiteral("en-US")}; }

    void showsTheCurrentTextsFromTheStart()
    {
        LanguageSettings settings(device());
        TranslationProvider provider(settings);
        QCOMPARE(provider.language(), AppLocale::en);
        // Compares addresses: the provider must hand out the settings' own texts object, not an
        // equal copy.
        QCOMPARE(&provider.texts(), &settings.currentTexts());
        QCOMPARE(provider.locale().language(), QLocale::English);
        QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    }

    void followsTheLanguageWithQtsOwnTranslations()
    {
        LanguageSettings settings(device());
        TranslationProvider provider(settings);
        QSignalSpy rebuilds(&provider, &TranslationProvider::textsChanged);

        // waitFor runs an event loop until the task ends, so the signal has been counted by the
        // next line.
        QCoro::waitFor(settings.setLanguage(AppLocale::es, false));
        QCOMPARE(rebuilds.size(), 1);
        QCOMPARE(rebuilds.at(0).at(0).value<AppLocale>(), AppLocale::es);
        QCOMPARE(provider.language(), AppLocale::es);
        QCOMPARE(provider.texts().general().back(), QStringLiteral("Atrás"));
        QCOMPARE(provider.locale().language(), QLocale::Spanish);
        QCOMPARE(qtCancel(), QStringLiteral("Cancelar"));

        // The same language again: the same texts, nothing to rebuild.
        QCoro::waitFor(settings.setLanguage(AppLocale::es, true));
        QCOMPARE(rebuilds.size(), 1);

        QCoro::waitFor(settings.setLanguage(AppLocale::en, false));
        QCOMPARE(rebuilds.size(), 2);
        QCOMPARE(provider.texts().general().back(), QStringLiteral("Back"));
        QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    }

    void removingTheProviderRemovesQtsTranslations()
    {
        LanguageSettings settings(device());
        {
            // The inner scope destroys the provider while the settings live on. Its translator
            // must go with it, which brings back the untranslated source text.
            TranslationProvider provider(settings);
            QCoro::waitFor(settings.setLanguage(AppLocale::es, false));
            QCOMPARE(qtCancel(), QStringLiteral("Cancelar"));
        }
        QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
        // Settings go on without the provider.
        QCOMPARE(QCoro::waitFor(settings.setLanguage(AppLocale::en, false)), AppLocale::en);
    }

    void ofFindsTheNearestProvider()
    {
        LanguageSettings settings(device());
        TranslationProvider provider(settings);
        QObject root;
        QObject leaf(&root);
        provider.setChild(&root);
        // Declared after its parent, so it is destroyed first and detaches itself; the provider's
        // destructor then has no stack object to delete. The same holds for leaf and root.
        QObject ownChild(&provider);
        QObject orphan;

        QCOMPARE(&TranslationProvider::of(&leaf), &provider);
        QCOMPARE(&TranslationProvider::of(&root), &provider);
        QCOMPARE(&TranslationProvider::of(&ownChild), &provider);
        QCOMPARE(&textsOf(&leaf), &provider.texts());
        try {
            TranslationProvider::of(&orphan);
            // Reached only if of() returned normally; QFAIL records the failure and leaves the
            // test function.
            QFAIL("no failure without a provider");
        } catch (const MissingTranslationProvider &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("wrap the application root")),
                     error.what());
        }
        QVERIFY_THROWS_EXCEPTION(MissingTranslationProvider, TranslationProvider::of(nullptr));
    }

    // Qt Test pairs this with the test of the same name through the _data suffix; the column names
    // must match the QFETCH names there.
    void appliesDeviceChangesOnlyWhileFollowingTheDevice_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<QStringList>("newTags");
        QTest::addColumn<AppLocale>("expected");
        // clang-format off
        QTest::newRow("following, to Spanish") << true << QStringList{"es-ES", "en-US"} << AppLocale::es;
        // The underscore and the encoding suffix make this no valid language tag, so the language
        // stays English although the text starts with es.
        QTest::newRow("following, malformed tag") << true << QStringList{"es_ES.UTF-8"} << AppLocale::en;
        QTest::newRow("not following") << false << QStringList{"es-ES"} << AppLocale::en;
        // clang-format on
    }

    void appliesDeviceChangesOnlyWhileFollowingTheDevice()
    {
        QFETCH(bool, following);
        QFETCH(QStringList, newTags);
        QFETCH(AppLocale, expected);
        LanguageSettings settings(device());
        TranslationProvider provider(settings);
        if (following)
            QCoro::waitFor(settings.useDeviceLanguage());
        else
            QCoro::waitFor(settings.setLanguage(AppLocale::en, false));

        // The new tags are passed in directly; deviceTags still says en-US. In the rows that
        // expect English the next check passes at once, which is why the value is compared again
        // after a wait.
        provider.deviceLocalesChanged(newTags);
        QTRY_COMPARE(settings.currentLanguage(), expected);
        // A while for a second change that should never come.
        QTest::qWait(20);
        QCOMPARE(settings.currentLanguage(), expected);
        QCOMPARE(provider.language(), expected);
    }

    void aSystemLocaleChangeIsApplied()
    {
        LanguageSettings settings(device());
        TranslationProvider provider(settings);
        QCoro::waitFor(settings.useDeviceLanguage());
        QCOMPARE(settings.currentLanguage(), AppLocale::en);

        deviceTags = {QStringLiteral("es-419")};
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers at once and does not take ownership, so a stack event can be sent
        // twice. The language may change later, in a coroutine, hence QTRY_COMPARE.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QTRY_COMPARE(provider.language(), AppLocale::es);

        // An empty list sets English.
        deviceTags = {};
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QTRY_COMPARE(provider.language(), AppLocale::en);
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the translators and the locale
// event.
QTEST_GUILESS_MAIN(TestTranslationProvider)
#include "test_translation_provider.moc"
