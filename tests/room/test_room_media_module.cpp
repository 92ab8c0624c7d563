#include "platform/late_module.h"
#include "room/room_media_module.h"
#include "room/room_module.h"
#include "support/mapped_libraries.h"

#include <QTest>

// The room's late module: nothing of Qt Multimedia is mapped until a part asks for the
// devices; a module that is missing says where it was looked for.
class TestRoomMediaModule : public QObject
{
    Q_OBJECT

    static bool mapsMultimedia()
    {
        for (const QString &library : testkit::mappedLibraries()) {
            if (library.contains(QLatin1String("libQt6Multimedia")))
                return true;
        }
        return false;
    }

private slots:
    // One test function, in this order: the first use is what maps the library.
    void loadsOnFirstUseOnly()
    {
        QVERIFY2(!LateModule::find(QLatin1String(roommedia::moduleName)).isEmpty(),
                 qPrintable(LateModule::searchFolders().join(u',')));
        QVERIFY(!mapsMultimedia());

        QVERIFY(!roommedia::processModule().isLoaded());
        const std::unique_ptr<MediaDeviceEnumerator> enumerator = roommedia::makeMediaDeviceEnumerator();
        const MediaDeviceList devices = enumerator->devices();
        QVERIFY2(roommedia::processModule().isLoaded(), qPrintable(roommedia::processModule().error()));
        QVERIFY(mapsMultimedia());
        for (const MediaDevice &device : devices)
            QVERIFY2(device.isVideoInput() || device.isAudioInput() || device.isAudioOutput(), qPrintable(device.kind));

        // A room of a server that is not there fails, and says so; a camera that is not there is refused
        // with its id.
        QString whyNot;
        const std::unique_ptr<RoomClientFactory> clients = roommedia::makeRoomClientFactory(&whyNot);
        QVERIFY2(clients, qPrintable(whyNot));
        QString error;
        const std::shared_ptr<RoomClient> room = clients->createRoom(RoomSettings{}, &error);
        QVERIFY2(room, qPrintable(error));
        QString connectError;
        bool answered = false;
        room->connect(RoomConnectOptions{QStringLiteral("ws://127.0.0.1:1"), QStringLiteral("t"), {}, {}, false},
                      [&](const QString &text) {
                          answered = true;
                          connectError = text;
                      });
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
        QVERIFY2(!connectError.isEmpty(), "a room on a closed port reports the failure");
        CameraCaptureOptions camera;
        camera.deviceId = QStringLiteral("no-such-camera");
        QVERIFY(!clients->createCameraTrack(camera, &error));
        QCOMPARE(error, QStringLiteral("no camera has the id no-such-camera"));
    }

    void aMissingModuleIsAClearErrorAndNoDevices()
    {
        LateModule absent(QStringLiteral("tervalin_absent_module"));
        QVERIFY(!absent.instance<RoomModule>());
        QVERIFY(!absent.isLoaded());
        QVERIFY2(absent.error().contains(QLatin1String("libtervalin_absent_module.so is missing")),
                 qPrintable(absent.error()));
        for (const QString &folder : LateModule::searchFolders())
            QVERIFY2(absent.error().contains(folder), qPrintable(absent.error()));
        // Asked again, it does not look again and says the same.
        QVERIFY(!absent.instance<RoomModule>());
        QVERIFY(absent.error().contains(QLatin1String("is missing")));

        QVERIFY(roommedia::makeMediaDeviceEnumerator(absent)->devices().isEmpty());
        QString whyNot;
        QVERIFY(!roommedia::makeRoomClientFactory(&whyNot, absent));
        QVERIFY2(whyNot.contains(QLatin1String("is missing")), qPrintable(whyNot));
    }

    // A module that is found but offers another interface is refused with its name.
    void aModuleOfferingAnotherInterfaceIsRefused()
    {
        LateModule daemonModule(QStringLiteral("tervalin_daemon_grpc"));
        QVERIFY(!daemonModule.instance<RoomModule>());
        QVERIFY2(daemonModule.error().contains(QLatin1String(TervalinRoomModule_iid)),
                 qPrintable(daemonModule.error()));
    }
};

QTEST_GUILESS_MAIN(TestRoomMediaModule)
#include "test_room_media_module.moc"
