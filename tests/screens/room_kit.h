/*
 * Builds a complete room around scripted parts and keeps hold of them, so that a test can drive
 * the room from below and watch the page from above. The constructor chains devices, media
 * settings and the room holder, then a router whose pages ask context() for what they need. The
 * answers in that context are read from RoomWorld's fields when they are asked for, so a test may
 * change users, confirmAnswer or pickAnswer between steps. A typical test sets those fields, calls
 * join, goes to "/room", and then waits with settled or checks called, errors and the counters.
 */
#pragma once

// What the live room's screen tests share: the room holder over the scripted room and devices,
// users to look up, a picture file, a clock moved by hand, answers for the two dialogs, and a
// router whose "/room" is the real room page.

#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/animation/entry_fade.h"
#include "support/manual_feedback_clock.h"
#include "components/style/app_theme.h"
#include "platform/app_log.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "testing/room/scripted_room_client.h"
#include "testing/room/scripted_room_client_factory.h"
#include "router/router.h"
#include "screens/room/live_room_page.h"
#include "screens/room/room_view_context.h"
#include "support/memory_preferences_store.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace roomkit {

inline void setUpApplication()
{
    EntryFade::setInstant(true);
    applyAppTheme(*qApp);
}

// The name differs on purpose from the one user() makes: for "ana" the room says "ana (room name)"
// and the look-up says "User ana", so a test can tell which of the two is on screen.
inline RoomParticipant remote(const QString &identity, qint64 joinedAtSeconds,
                              QList<TrackPublication> publications = {})
{
    RoomParticipant participant;
    participant.sid = QStringLiteral("PA_") + identity;
    participant.identity = identity;
    participant.name = identity + QStringLiteral(" (room name)");
    participant.joinedAtSeconds = joinedAtSeconds;
    participant.publications = std::move(publications);
    return participant;
}

inline TrackPublication publication(const QString &sid, TrackKind kind, TrackSource source, bool muted = false,
                                    bool subscribed = true)
{
    TrackPublication made;
    made.sid = sid;
    made.kind = kind;
    made.source = source;
    made.muted = muted;
    made.subscribed = subscribed;
    return made;
}

// The sid follows from the identity alone, "TR_cam_ana" for "ana", so a test can name a track
// without keeping the publication. Two cameras made for one identity would share a sid.
inline TrackPublication camera(const QString &who, bool muted = false)
{
    return publication(QStringLiteral("TR_cam_") + who, TrackKind::video, TrackSource::camera, muted);
}

inline TrackPublication microphone(const QString &who, bool muted = false)
{
    return publication(QStringLiteral("TR_mic_") + who, TrackKind::audio, TrackSource::microphone, muted);
}

inline UserData user(const QString &id, const QString &image = {})
{
    UserData row;
    row.id = id;
    row.name = QStringLiteral("User ") + id;
    row.username = id;
    row.image = image;
    row.thumb = image;
    return row;
}

// The functions made here capture this, so the object has to stay in place and outlive the pages.
struct RoomWorld {
    std::shared_ptr<MemoryPreferencesStore> preferences = std::make_shared<MemoryPreferencesStore>();
    MediaDeviceList initialDevices = ScriptedMediaDevices::standardDevices();
    // Not owned, and null until the function given to mediaDevices has run.
    ScriptedMediaDevices *devices = nullptr;
    std::shared_ptr<MediaDevices> mediaDevices;
    std::shared_ptr<MediaSettingsBloc> media;
    ScriptedRoomClientFactory *factory = nullptr;
    std::shared_ptr<LiveKitBloc> liveKit;
    std::shared_ptr<ManualFeedbackClock> clock = std::make_shared<ManualFeedbackClock>();
    QHash<QString, UserData> users;
    int lookUps = 0;
    QTemporaryDir pictures;
    QString picture;
    // True agrees to leave, false refuses, and an empty value is a dialog closed without an
    // answer.
    std::optional<bool> confirmAnswer = true;
    int confirmations = 0;
    std::optional<ScreenSource> pickAnswer;
    QList<ScreenSource> offeredWindows;
    int picks = 0;
    std::unique_ptr<Router> router;
    QStringList errors;
    int observer = 0;

    explicit RoomWorld(MediaDeviceList startDevices = ScriptedMediaDevices::standardDevices())
        : initialDevices(std::move(startDevices))
    {
        // Runs when the devices are asked for, not here, and reads initialDevices at that time.
        // The raw pointer is taken before ownership passes on.
        mediaDevices = std::make_shared<MediaDevices>([this] {
            auto made = std::make_unique<ScriptedMediaDevices>(initialDevices);
            devices = made.get();
            return made;
        });
        media = std::make_shared<MediaSettingsBloc>([this] { return mediaDevices; }, preferences);
        auto clients = std::make_unique<ScriptedRoomClientFactory>();
        factory = clients.get();
        // std::function needs a callable that can be copied, which a lambda holding a unique_ptr
        // is not, hence the shared_ptr around it. The factory can be handed over once; a second
        // call would return null.
        auto holder = std::make_shared<std::unique_ptr<RoomClientFactory>>(std::move(clients));
        liveKit = std::make_shared<LiveKitBloc>([this] { return media; }, [holder] { return std::move(*holder); },
                                                preferences);
        liveKit->roomClients();
        // A real file, because loadImage answers with a path. It goes away with the temporary
        // folder.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        picture = pictures.filePath(QStringLiteral("picture.png"));
        image.save(picture);
        // Keeps the messages logged at error level and drops the rest, so a test can check that
        // errors is empty or holds the expected text.
        observer = appLog().addObserver([this](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
        router = std::make_unique<Router>();
        RouteTable table;
        const auto plain = [](const QString &name) {
            return [name](const RouteState &) -> QWidget * {
                auto *label = new QLabel(name);
                label->setObjectName(name);
                return label;
            };
        };
        // The context is made anew each time the "/room" page is built, by which time the router
        // pointer it takes is set.
        table.routes = {RouteDef{QStringLiteral("/"), {}, plain(QStringLiteral("home")), {}},
                        RouteDef{QStringLiteral("/matches"), {}, plain(QStringLiteral("matches")), {}},
                        RouteDef{QStringLiteral("/room"),
                                 QStringLiteral("room"),
                                 [this](const RouteState &) -> QWidget * { return new LiveRoomPage(context()); },
                                 {}}};
        router->setRoutes(std::move(table));
        // The outlet is shown and given a size so that the pages are laid out and count as
        // visible, while no window appears on the screen.
        router->outlet()->setAttribute(Qt::WA_DontShowOnScreen);
        router->go(QStringLiteral("/"));
        router->outlet()->resize(1000, 700);
        router->outlet()->show();
    }
    ~RoomWorld()
    {
        // The observer goes first, so nothing logged during teardown is written to errors. The
        // router follows by hand, while the members its pages reach through this still exist.
        appLog().removeObserver(observer);
        router.reset();
    }

    RoomViewContext context()
    {
        RoomViewContext made;
        made.liveKit = liveKit;
        made.router = router.get();
        made.lookUpUser = [this](QString id) -> QCoro::Task<UserData> {
            // Counted before the check, so failed look-ups count too. The exception is kept in the
            // task and reaches the caller when it awaits the result.
            ++lookUps;
            if (!users.contains(id))
                throw std::runtime_error("no such user");
            co_return users.value(id);
        };
        made.loadImage = [this](QUrl url) -> QCoro::Task<QString> {
            // A URL with "broken" in it fails; any other gives the same picture, whatever it
            // points to.
            if (url.toString().contains(QLatin1String("broken")))
                throw std::runtime_error("no picture");
            co_return picture;
        };
        made.devices = mediaDevices;
        made.clock = clock;
        made.confirmLeave = [this](QWidget *) -> QCoro::Task<std::optional<bool>> {
            ++confirmations;
            co_return confirmAnswer;
        };
        made.pickSource = [this](QWidget *, QList<ScreenSource> windows) -> QCoro::Task<std::optional<ScreenSource>> {
            ++picks;
            // Holds the windows offered by the latest pick only, while picks counts them all.
            offeredWindows = windows;
            co_return pickAnswer;
        };
        return made;
    }

    // Joined with the switches off: the local participant alone, without tracks.
    bool join()
    {
        // The event is handled in its own time, so the wait covers both the connected status and
        // the first tile. The result is false when the wait times out.
        liveKit->add(LiveKitConnectEvent{{QStringLiteral("ws://media"), QStringLiteral("token")}});
        return QTest::qWaitFor([this] {
            return liveKit->state().status == LiveKitStatus::connected && !liveKit->state().participantTracks.isEmpty();
        });
    }

    std::shared_ptr<ScriptedRoomClient> room() const { return factory->lastRoom(); }

    // The tiles as the holder lists them now, once they have settled.
    bool settled(qsizetype tiles)
    {
        // Returns as soon as the number matches, which may be at the first check. To see a change,
        // ask for a number that differs from the current one.
        return QTest::qWaitFor([this, tiles] { return liveKit->state().participantTracks.size() == tiles; });
    }

    // Matches the full text of a recorded call, and says nothing about order or how often it was
    // made.
    bool called(const QString &call) const { return factory->calls().contains(call); }
};

} // namespace roomkit
