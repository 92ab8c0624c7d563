/*
 * Runs the page once with the app's own room client factory and collects the warnings that come up
 * on the way. The message handler goes in before the bloc is built and comes out after the page,
 * the bloc and the factory are destroyed, so messages from their start and their end count too.
 * The collected list is judged only at the very end.
 */
#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/buttons/toggle_switch.h"
#include "components/style/app_theme.h"
#include "platform/settings_preferences_store.h"
#include "room/room_media_module.h"
#include "screens/settings/media_devices_view.h"
#include "screens/settings/media_settings_page.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A Qt message handler is a plain function without an object, so what it collects has to live at
// file level.
QStringList warnings;
// Filled with the return value of qInstallMessageHandler(). A message that comes before that
// assignment still finds null here, hence the check in the handler.
QtMessageHandler previousHandler = nullptr;

// Debug and info messages are not collected, but they are passed on like the others, so the normal
// test output stays complete.
void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        warnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// The media page over the real Qt Multimedia devices of this machine, which has no camera or
// microphone: both switches off and disabled with their notes, a stored "on" saved back as
// off, and not one warning from Qt or from us.
class TestMediaSettingsRealDevices : public QObject
{
    Q_OBJECT

private slots:
    void aMachineWithoutDevices()
    {
        applyAppTheme(*qApp);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("preferences.ini"));
        {
            // The inner block ends this object's life, which writes the file before the
            // preferences store opens it.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QLatin1String(mediakeys::enableVideo), true);
            settings.setValue(QLatin1String(mediakeys::enableAudio), true);
        }
        previousHandler = qInstallMessageHandler(keepWarnings);
        {
            // The empty source means that the test supplies no devices of its own; what the page
            // lists comes from behind the bloc.
            auto media = std::make_shared<MediaSettingsBloc>(MediaSettingsBloc::DevicesSource{},
                                                             std::make_shared<SettingsPreferencesStore>(file));
            // Has to outlive the page, which reaches it through a lambda holding a reference.
            // Being declared earlier in the block, it is destroyed later.
            std::unique_ptr<RoomClientFactory> clients = roommedia::makeRoomClientFactory(nullptr);
            QVERIFY(clients);
            MediaSettingsPage page(media, [&clients] { return clients.get(); });
            page.resize(520, 720);
            page.show();
            auto *view = page.devicesView();
            // The file held true for both switches, so this waits for the page to write its
            // correction. Video is then checked without a wait and must be saved by the time audio
            // is.
            QTRY_VERIFY(!QSettings(file, QSettings::IniFormat).value(QLatin1String(mediakeys::enableAudio)).toBool());
            QVERIFY(!QSettings(file, QSettings::IniFormat).value(QLatin1String(mediakeys::enableVideo)).toBool());
            if (!view->cameras().isEmpty() || !view->microphones().isEmpty())
                QSKIP("this machine has a camera or a microphone");
            auto *camera = page.findChild<ToggleSwitch *>(QStringLiteral("camera_switch"));
            auto *microphone = page.findChild<ToggleSwitch *>(QStringLiteral("microphone_switch"));
            QVERIFY(!camera->isEnabled() && !camera->isChecked());
            QVERIFY(!microphone->isEnabled() && !microphone->isChecked());
            auto *noCamera = page.findChild<QLabel *>(QStringLiteral("no_camera"));
            QVERIFY(noCamera->isVisible());
            QCOMPARE(noCamera->text(), QStringLiteral("No camera detected"));
            QVERIFY(page.findChild<QLabel *>(QStringLiteral("no_microphone"))->isVisible());
            QVERIFY(!media->state().videoOn && !media->state().audioOn);
            // A while for a late warning of the devices.
            QTest::qWait(50);
        }
        // The block above has closed, so a warning from the destruction of the page or the bloc is
        // in the list by now.
        qInstallMessageHandler(previousHandler);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
};

QTEST_MAIN(TestMediaSettingsRealDevices)
#include "test_media_settings_real_devices.moc"
