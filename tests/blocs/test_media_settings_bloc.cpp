#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "platform/settings_preferences_store.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "support/manual_gate.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(MediaDevice)

namespace {

// Devices listed when the test opens the gate (none: at once).
class GatedDevices final : public MediaDevices
{
public:
    explicit GatedDevices(MediaDeviceList devices)
        : m_devices(std::move(devices))
    {
    }

    QCoro::Task<MediaDeviceList> enumerate() override
    {
        ++enumerations;
        if (gate) {
            // Named, not a temporary inside co_await: GCC 12 destroys such a temporary twice.
            ManualGateAwaiter waiting{gate};
            co_await waiting;
        }
        co_return m_devices;
    }

    std::shared_ptr<ManualGate> gate;
    int enumerations = 0;

private:
    MediaDeviceList m_devices;
};

MediaDevice device(const QString &id)
{
    for (const MediaDevice &each : ScriptedMediaDevices::standardDevices()) {
        if (each.deviceId == id)
            return each;
    }
    return {};
}

QString key(const char *name)
{
    return QLatin1String(name);
}

} // namespace

class TestMediaSettingsBloc : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_file;

    std::shared_ptr<SettingsPreferencesStore> store() { return std::make_shared<SettingsPreferencesStore>(m_file); }
    // What the file holds, read apart from the holder's store.
    QVariant stored(const char *name) const { return QSettings(m_file, QSettings::IniFormat).value(key(name)); }

    static MediaSettingsBloc::DevicesSource source(std::shared_ptr<GatedDevices> devices)
    {
        return [devices] { return devices; };
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_file = m_folder.filePath(QStringLiteral("preferences-%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(m_file);
    }

    // The load reads the switches, drops a switch without its kind of device, and takes a
    // stored device only when it is present.
    void loading_data()
    {
        QTest::addColumn<MediaDeviceList>("devices");
        QTest::addColumn<QVariantMap>("preferences");
        QTest::addColumn<bool>("videoOn");
        QTest::addColumn<bool>("audioOn");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<QString>("dimensions");

        const MediaDeviceList all = ScriptedMediaDevices::standardDevices();
        const QVariantMap both{{key(mediakeys::enableVideo), true},
                               {key(mediakeys::enableAudio), true},
                               {key(mediakeys::videoDeviceId), "scripted-camera-2"},
                               {key(mediakeys::audioDeviceId), "scripted-microphone-1"},
                               {key(mediakeys::videoDimensions), "h1080_169"}};
        QTest::newRow("first start") << all << QVariantMap{} << false << false << QString() << QString()
                                     << QStringLiteral("h720_169");
        QTest::newRow("stored and present") << all << both << true << true << QStringLiteral("scripted-camera-2")
                                            << QStringLiteral("scripted-microphone-1") << QStringLiteral("h1080_169");
        QTest::newRow("no devices: both off")
            << MediaDeviceList{} << both << false << false << QString() << QString() << QStringLiteral("h1080_169");
        QTest::newRow("a stored id gone") << MediaDeviceList{all[0], all[2]} << both << true << true << QString()
                                          << QStringLiteral("scripted-microphone-1") << QStringLiteral("h1080_169");
    }

    void loading()
    {
        QFETCH(MediaDeviceList, devices);
        QFETCH(QVariantMap, preferences);
        QFETCH(bool, videoOn);
        QFETCH(bool, audioOn);
        QFETCH(QString, camera);
        QFETCH(QString, microphone);
        QFETCH(QString, dimensions);
        {
            QSettings file(m_file, QSettings::IniFormat);
            for (auto it = preferences.cbegin(); it != preferences.cend(); ++it)
                file.setValue(it.key(), it.value());
        }
        MediaSettingsBloc media(source(std::make_shared<GatedDevices>(devices)), store());
        const MediaSettingsState &state = media.state();
        QTRY_COMPARE(state.videoDimensions, dimensions);
        QCOMPARE(state.videoOn, videoOn);
        QCOMPARE(state.audioOn, audioOn);
        QCOMPARE(state.videoDevice ? state.videoDevice->deviceId : QString(), camera);
        QCOMPARE(state.audioDevice ? state.audioDevice->deviceId : QString(), microphone);
    }

    // A save writes the switches and the dimensions every time, and a device only when one
    // is chosen: a save without a microphone leaves the stored one alone.
    void aSaveWithoutAMicrophoneLeavesItsKey()
    {
        {
            QSettings file(m_file, QSettings::IniFormat);
            file.setValue(key(mediakeys::audioDeviceId), QStringLiteral("unplugged-microphone"));
        }
        MediaSettingsBloc media(source(std::make_shared<GatedDevices>(MediaDeviceList{device("scripted-camera-1")})),
                                store());
        media.add(SaveMediaSettingsEvent{true, true, device("scripted-camera-1"), std::nullopt});
        QTRY_VERIFY(media.state().videoOn);
        QVERIFY(!media.state().audioDevice);
        QCOMPARE(stored(mediakeys::audioDeviceId).toString(), QStringLiteral("unplugged-microphone"));
        QCOMPARE(stored(mediakeys::videoDeviceId).toString(), QStringLiteral("scripted-camera-1"));
        QCOMPARE(stored(mediakeys::enableVideo).toString(), QStringLiteral("true"));
        QCOMPARE(stored(mediakeys::enableAudio).toString(), QStringLiteral("true"));
        QCOMPARE(stored(mediakeys::videoDimensions).toString(), QStringLiteral("h720_169"));

        // The values a save does not give stay as they were.
        media.add(SaveMediaSettingsEvent{false, std::nullopt, std::nullopt, std::nullopt});
        QTRY_VERIFY(!media.state().videoOn);
        QVERIFY(media.state().audioOn);
        QCOMPARE(media.state().videoDevice, std::optional(device("scripted-camera-1")));
    }

    // A choice made while the devices are still being listed is applied after that load,
    // not overwritten by it; a load at sign-out then reads what was saved.
    void aSaveDuringALoadIsKept()
    {
        const MediaDeviceList all = ScriptedMediaDevices::standardDevices();
        auto devices = std::make_shared<GatedDevices>(all);
        devices->gate = std::make_shared<ManualGate>();
        MediaSettingsBloc media(source(devices), store());
        QCOMPARE(devices->enumerations, 1);
        media.add(SaveMediaSettingsEvent{true, true, device("scripted-camera-2"), device("scripted-microphone-2")});
        QVERIFY(!media.state().videoOn);
        devices->gate->release();
        QTRY_VERIFY(media.state().videoOn);
        QVERIFY(media.state().audioOn);
        QCOMPARE(media.state().videoDevice, std::optional(device("scripted-camera-2")));
        // A while for a late switch-off that should never come.
        QTest::qWait(10);
        QVERIFY(media.state().videoOn);

        MediaSettingsBloc again(source(std::make_shared<GatedDevices>(all)), store());
        QTRY_VERIFY(again.state().audioDevice.has_value());
        QCOMPARE(again.state(), media.state());

        // The load at sign-out lists the devices again and keeps what was saved.
        devices->gate.reset();
        media.add(LoadMediaSettingsEvent{});
        QTRY_COMPARE(devices->enumerations, 2);
        media.add(SaveMediaSettingsEvent{false, std::nullopt, std::nullopt, std::nullopt});
        QTRY_VERIFY(!media.state().videoOn);
        QCOMPARE(media.state().audioDevice, std::optional(device("scripted-microphone-2")));
    }
};

QTEST_GUILESS_MAIN(TestMediaSettingsBloc)
#include "test_media_settings_bloc.moc"
