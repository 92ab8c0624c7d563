// Renders the media settings page offscreen with the scripted devices (the preview shows the
// scripted camera's test pattern) and without any device, in both languages, at the usual
// window size and at the minimum one, and fails when it makes Qt warn.
// scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set.

#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/style/app_theme.h"
#include "i18n/language_settings.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client_factory.h"
#include "screens/settings/media_devices_view.h"
#include "screens/settings/media_preview.h"
#include "screens/settings/media_settings_page.h"
#include "support/await_task.h"
#include "support/memory_preferences_store.h"
#include "support/screenshot_kit.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

// Each of the two scenes is one call of render(), which writes four images: two languages times
// two sizes. Qt Test runs initTestCase() first, so the folder and the warning recorder are ready
// before a page is built, and cleanupTestCase() last, so the warnings of both scenes are judged
// together.
class TestMediaScreenshots : public QObject
{
    Q_OBJECT

    QDir m_out;

    void render(const QString &name, const MediaDeviceList &devices, bool on)
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                auto preferences = std::make_shared<MemoryPreferencesStore>();
                // Written before the page is built, so that it opens with both switches on and the
                // second camera chosen. Without them the store stays empty, as on a first start.
                if (on) {
                    preferences->writeBool(QLatin1String(mediakeys::enableVideo), true);
                    preferences->writeBool(QLatin1String(mediakeys::enableAudio), true);
                    preferences->writeString(QLatin1String(mediakeys::videoDeviceId),
                                             QStringLiteral("scripted-camera-2"));
                }
                auto media = std::make_shared<MediaSettingsBloc>(
                    [devices] {
                        return std::make_shared<MediaDevices>(
                            [devices] { return std::make_unique<ScriptedMediaDevices>(devices); });
                    },
                    preferences);
                // Declared before frame and so destroyed after it: the page in the frame holds a
                // lambda that refers to this object.
                ScriptedRoomClientFactory room;
                std::unique_ptr<QWidget> frame(new QWidget);
                frame->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(frame.get());
                layout->setContentsMargins(0, 0, 0, 0);
                auto *page = new MediaSettingsPage(media, [&room] { return &room; });
                layout->addWidget(page);
                // Has to be set before show(). The widgets are then laid out and count as visible,
                // but no window appears.
                frame->setAttribute(Qt::WA_DontShowOnScreen);
                frame->resize(size);
                frame->show();
                // The preview starts some time after show(), so a grab taken at once could miss
                // the picture. On a timeout the macro leaves render(), and the remaining images
                // are not written.
                if (on)
                    QTRY_VERIFY(page->devicesView()->preview()->shownCamera().has_value());
                // Events can queue further events, such as a layout request that leads to a
                // repaint, so one round may not be enough before the grab.
                for (int pass = 0; pass < 5; ++pass)
                    QCoreApplication::processEvents();
                // Language and size are part of the name, ending for example in -1280x800.png, so
                // the four images of a scene do not overwrite each other.
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                QVERIFY2(frame->grab().save(file), qPrintable(file));
            }
        }
    }

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
        m_out = screenshotkit::outputDir();
        // Creates the output folder itself with its parents, and also succeeds when it exists
        // already.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase()
    {
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void withDevices()
    {
        render(QStringLiteral("media-settings-devices"), ScriptedMediaDevices::standardDevices(), true);
    }

    void withoutDevices() { render(QStringLiteral("media-settings-no-devices"), {}, false); }
};

QTEST_MAIN(TestMediaScreenshots)
#include "test_media_screenshots.moc"
