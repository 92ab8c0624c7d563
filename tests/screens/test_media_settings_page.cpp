/*
 * Checks the media settings page from the stored choices to the running camera track: the tests
 * compare the widgets, the bloc's state, the preference file and the tracks of the scripted room.
 * init() gives each test an empty preference file and a new room. A test that needs stored
 * choices, or a room that holds or fails a step, sets them up before open(), which builds the bloc
 * and the page over them. cleanup() destroys the page and the bloc first and then requires that no
 * track is still capturing.
 */
#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/buttons/toggle_switch.h"
#include "components/forms/dropdown_form_field.h"
#include "components/style/app_theme.h"
#include "platform/settings_preferences_store.h"
#include "room/media_devices.h"
#include "testing/room/scripted_local_track.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client_factory.h"
#include "screens/settings/media_devices_view.h"
#include "screens/settings/media_preview.h"
#include "screens/settings/media_settings_page.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Makes the device type known to Qt's meta-type system, through which the data-driven test passes
// its device lists.
Q_DECLARE_METATYPE(MediaDevice)

namespace {

QString key(const char *name)
{
    return QLatin1String(name);
}

// Index 0 is the first camera and 1 the second; the entries from 2 on are not cameras.
MediaDevice standard(int index)
{
    return ScriptedMediaDevices::standardDevices().value(index);
}

} // namespace

// The media settings page over scripted devices and the scripted room's camera tracks, with
// the preferences in a real file.
class TestMediaSettingsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // The running test's own ini file, set in init().
    QString m_file;
    // Not owned. open() hands the enumerator on and keeps its address here, so that a test can
    // change the devices while the page is open.
    ScriptedMediaDevices *m_devices = nullptr;
    // Declared before the page, which gets it as a raw pointer, so the room outlives the page in
    // the member order too.
    std::unique_ptr<ScriptedRoomClientFactory> m_room;
    std::shared_ptr<MediaSettingsBloc> m_media;
    std::unique_ptr<MediaSettingsPage> m_page;

    // To be called before open(). The QSettings object writes the file when it goes out of scope,
    // so the values are there when the page's store opens it.
    void writePreferences(const QVariantMap &values)
    {
        QSettings file(m_file, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
    }
    // The tests compare the result as text: toString() gives "true" or "false" for a switch, and
    // an empty string for a key that was never written, which is what a page without a camera is
    // expected to leave.
    QVariant stored(const char *name) const { return QSettings(m_file, QSettings::IniFormat).value(key(name)); }

    // Builds everything from the device list up to the visible page. A failed check here returns
    // from open() only, not from the test that called it.
    void open(MediaDeviceList devices)
    {
        auto enumerator = std::make_unique<ScriptedMediaDevices>(std::move(devices));
        m_devices = enumerator.get();
        // A lambda that owned the unique_ptr itself could not be copied, as a std::function
        // requires, so a shared holder carries it. The first call of the factory moves the
        // enumerator out; another call would get an empty pointer.
        auto holder = std::make_shared<std::unique_ptr<MediaDeviceEnumerator>>(std::move(enumerator));
        auto list = std::make_shared<MediaDevices>([holder] { return std::move(*holder); });
        // The source returns the same list object on each call, so m_devices stays the enumerator
        // behind whatever the bloc asks for.
        m_media = std::make_shared<MediaSettingsBloc>([list] { return list; },
                                                      std::make_shared<SettingsPreferencesStore>(m_file));
        m_page = std::make_unique<MediaSettingsPage>(m_media, [this] { return m_room.get(); });
        m_page->resize(520, 720);
        // A child's isVisible() is true only when its window is shown as well, so the visibility
        // checks of the tests depend on this.
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    MediaDevicesView *view() const { return m_page->devicesView(); }
    // Both the object name and the type have to match, otherwise the result is null. The names
    // used here must therefore follow those the page sets.
    template<typename T>
    T *child(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }
    ToggleSwitch *cameraSwitch() const { return child<ToggleSwitch>("camera_switch"); }
    ToggleSwitch *microphoneSwitch() const { return child<ToggleSwitch>("microphone_switch"); }
    DropdownFormField *cameraPicker() const { return child<DropdownFormField>("camera_picker"); }
    std::optional<QString> previewCamera() const { return view()->preview()->shownCamera(); }

private slots:
    void initTestCase()
    {
        applyAppTheme(*qApp);
        QVERIFY(m_folder.isValid());
    }

    void init()
    {
        m_file = m_folder.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction()));
        // The rows of a data-driven test share one function name and so one file name. Without
        // this, the second row of openingCorrectsTheChoices would start with the choices saved by
        // the first.
        QFile::remove(m_file);
        m_room = std::make_unique<ScriptedRoomClientFactory>();
    }

    void cleanup()
    {
        // The page goes before the bloc and the room it uses, and the room stays until its tracks
        // have been counted.
        m_page.reset();
        m_media.reset();
        // Whatever a test did, the page's end leaves no camera running.
        QCOMPARE(m_room->capturingTracks(), 0);
        m_room.reset();
    }

    // What the page corrects when it opens: a first start picks and saves the first devices;
    // a switch without its kind of device is saved off and disabled, with the note; a stored
    // device that is gone becomes the first one present.
    void openingCorrectsTheChoices_data()
    {
        QTest::addColumn<MediaDeviceList>("devices");
        QTest::addColumn<QVariantMap>("preferences");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<bool>("videoOn");
        QTest::addColumn<bool>("audioOn");
        QTest::addColumn<bool>("cameraSwitchEnabled");
        QTest::addColumn<bool>("noCameraNote");

        const MediaDeviceList all = ScriptedMediaDevices::standardDevices();
        const QVariantMap bothOn{{key(mediakeys::enableVideo), true}, {key(mediakeys::enableAudio), true}};
        QVariantMap gone = bothOn;
        // This camera is in no device list, while the microphone below is present, so the page has
        // to correct the one choice and leave the other alone.
        gone.insert(key(mediakeys::videoDeviceId), QStringLiteral("unplugged-camera"));
        gone.insert(key(mediakeys::audioDeviceId), QStringLiteral("scripted-microphone-2"));

        // Nothing is stored here. The first devices are chosen and saved, yet both switches stay
        // off, and the camera switch can be used because a camera is present.
        QTest::newRow("first start") << all << QVariantMap{} << "scripted-camera-1"
                                     << "scripted-microphone-1" << false << false << true << false;
        // These two entries include no camera. The stored "on" for video must turn into off and no
        // camera id is saved, while audio stays on with the first microphone.
        QTest::newRow("no camera, video on stored") << MediaDeviceList{all[2], all[4]} << bothOn << QString()
                                                    << "scripted-microphone-1" << false << true << false << true;
        QTest::newRow("a stored camera gone") << all << gone << "scripted-camera-1"
                                              << "scripted-microphone-2" << true << true << true << false;
    }

    void openingCorrectsTheChoices()
    {
        QFETCH(MediaDeviceList, devices);
        QFETCH(QVariantMap, preferences);
        QFETCH(QString, camera);
        QFETCH(QString, microphone);
        QFETCH(bool, videoOn);
        QFETCH(bool, audioOn);
        QFETCH(bool, cameraSwitchEnabled);
        QFETCH(bool, noCameraNote);
        writePreferences(preferences);
        open(devices);

        // The page saves its corrections in its own time, so the first two checks wait and the
        // others follow without waiting. In the row with the missing camera the microphone is
        // already in the file, which leaves the real wait to the next line.
        QTRY_COMPARE(stored(mediakeys::audioDeviceId).toString(), microphone);
        QTRY_COMPARE(m_media->state().videoOn, videoOn);
        QCOMPARE(stored(mediakeys::videoDeviceId).toString(), camera);
        // On a first start this key did not exist and would read as an empty string, so "false"
        // shows that the page writes the switch as well as the device.
        QCOMPARE(stored(mediakeys::enableVideo).toString(), videoOn ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(m_media->state().audioOn, audioOn);
        // No device at all is compared as an empty id, which matches the empty camera column of
        // the second row.
        QCOMPARE(m_media->state().videoDevice ? m_media->state().videoDevice->deviceId : QString(), camera);
        QCOMPARE(view()->selectedCamera() ? view()->selectedCamera()->deviceId : QString(), camera);

        QCOMPARE(cameraSwitch()->isEnabled(), cameraSwitchEnabled);
        QCOMPARE(cameraSwitch()->isChecked(), videoOn);
        QCOMPARE(microphoneSwitch()->isChecked(), audioOn);
        QCOMPARE(child<QLabel>("no_camera")->isVisible(), noCameraNote);
        // Each row has a microphone, so this note stays hidden throughout.
        QVERIFY(!child<QLabel>("no_microphone")->isVisible());
        QCOMPARE(cameraPicker()->isVisible(), videoOn);
        QCOMPARE(child<DropdownFormField>("microphone_picker")->isVisible(), audioOn);
        // Only the row with the missing camera gets here, and there camera one takes over, so its
        // display name can be written out.
        if (videoOn) {
            QCOMPARE(cameraPicker()->currentText(), QStringLiteral("Scripted Camera One"));
            QTRY_COMPARE(previewCamera(), std::optional(camera));
            QVERIFY(view()->preview()->videoView());
        } else {
            // A while for a preview that should never start.
            QTest::qWait(20);
            QVERIFY(!previewCamera());
        }
    }

    // Switching the camera on starts the preview with the chosen camera; off stops it and
    // shows the crossed-out camera again.
    void theCameraSwitchStartsAndStopsThePreview()
    {
        open(ScriptedMediaDevices::standardDevices());
        // The first-start choice has to be made before the click, or there might be no camera yet
        // for the preview to show.
        QTRY_VERIFY(m_media->state().videoDevice.has_value());
        QVERIFY(!cameraPicker()->isVisible());
        QTest::mouseClick(cameraSwitch(), Qt::LeftButton);
        QTRY_COMPARE(previewCamera(), std::optional(QStringLiteral("scripted-camera-1")));
        QVERIFY(cameraPicker()->isVisible());
        QCOMPARE(stored(mediakeys::enableVideo).toString(), QStringLiteral("true"));
        QCOMPARE(m_room->capturingTracks(), 1);
        QCOMPARE(m_room->lastCameraOptions()->maxBitrate, 1'700'000);
        QCOMPARE(m_room->lastCameraOptions()->width, 1280);

        // A picked camera replaces the preview's.
        cameraPicker()->setFocus();
        // Down moves the choice from the first camera to the second.
        QTest::keyClick(cameraPicker(), Qt::Key_Down);
        QTRY_COMPARE(previewCamera(), std::optional(QStringLiteral("scripted-camera-2")));
        QCOMPARE(stored(mediakeys::videoDeviceId).toString(), QStringLiteral("scripted-camera-2"));
        // Still one, so the first camera's track was stopped when the second took over.
        QCOMPARE(m_room->capturingTracks(), 1);

        cameraSwitch()->setFocus();
        // The switch went on by mouse and goes off by keyboard, which covers both ways.
        QTest::keyClick(cameraSwitch(), Qt::Key_Space);
        QTRY_VERIFY(!previewCamera());
        QCOMPARE(m_room->capturingTracks(), 0);
        QVERIFY(!cameraPicker()->isVisible());
        QCOMPARE(stored(mediakeys::enableVideo).toString(), QStringLiteral("false"));
    }

    // Preview changes that come while a camera still starts wait for it; the latest wins, and
    // only its track runs.
    void quickPreviewChangesLeaveOneRunningTrack()
    {
        writePreferences({{key(mediakeys::enableVideo), true}});
        // Has to come before open(): with video stored as on, the page starts its preview without
        // a click, and that first start is the one to hold.
        m_room->holdAt(ScriptedStep::startCameraTrack);
        open(ScriptedMediaDevices::standardDevices());
        // From here one track exists and is stuck in its start, with the first camera.
        QTRY_VERIFY(m_room->tracks().size() == 1);
        // Only the camera is set in these events. The choices run 2, 1, 2, so the last one differs
        // from the camera being started and needs a track of its own once the hold ends.
        m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, standard(1), std::nullopt});
        m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, standard(0), std::nullopt});
        m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, standard(1), std::nullopt});
        // A while for a track that should never be made.
        QTest::qWait(20);
        // Nothing new is made while the first camera starts.
        QCOMPARE(m_room->tracks().size(), size_t(1));
        // Lets the first start finish; only now may the waiting choice be carried out.
        m_room->release(ScriptedStep::startCameraTrack);
        QTRY_COMPARE(previewCamera(), std::optional(QStringLiteral("scripted-camera-2")));
        QCOMPARE(m_room->capturingTracks(), 1);
        // No track may be left in between: each one either runs or was stopped.
        for (const auto &track : m_room->tracks())
            QVERIFY(track->isCapturing() || track->wasStopped());
        // The held track and one for the last choice make two. Carrying out the choices one by one
        // would have made more.
        QCOMPARE(m_room->tracks().size(), size_t(2));
    }

    // A camera that cannot start is logged and the crossed-out camera shows.
    void aPreviewFailureShowsTheCrossedOutCamera()
    {
        writePreferences({{key(mediakeys::enableVideo), true}});
        // Set before open() for the same reason as a hold: the preview starts by itself.
        m_room->failAt(ScriptedStep::startCameraTrack, QStringLiteral("device busy"));
        // Has to be announced before the message comes. It also acts as a check, since Qt Test
        // fails the test when an announced message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("camera preview failed: device busy")));
        open(ScriptedMediaDevices::standardDevices());
        QSignalSpy failures(view()->preview(), &MediaPreview::failed);
        QTRY_COMPARE(failures.count(), 1);
        QVERIFY(!previewCamera());
        QVERIFY(!view()->preview()->videoView());
        QCOMPARE(m_room->capturingTracks(), 0);
    }

    // A camera unplugged while the page is open: the switch goes off and disabled, and the
    // preview stops.
    void unpluggingTheCameraTurnsVideoOff()
    {
        writePreferences({{key(mediakeys::enableVideo), true}});
        open(ScriptedMediaDevices::standardDevices());
        QTRY_VERIFY(previewCamera().has_value());
        const MediaDeviceList all = ScriptedMediaDevices::standardDevices();
        // The list without its two cameras, given to the enumerator that the open page already
        // uses.
        m_devices->setDevices({all[2], all[3], all[4]});
        // The bloc's state and the preview change in separate steps, so each gets its own wait.
        // The widget checks come after both.
        QTRY_VERIFY(!m_media->state().videoOn);
        QTRY_VERIFY(!previewCamera());
        QVERIFY(!cameraSwitch()->isEnabled());
        QVERIFY(child<QLabel>("no_camera")->isVisible());
        QCOMPARE(m_room->capturingTracks(), 0);
    }
};

QTEST_MAIN(TestMediaSettingsPage)
#include "test_media_settings_page.moc"
