#pragma once

#include "database/tables/user_table.h"
#include "room/room_client.h"

#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FeedbackClock;
class LiveKitBloc;
class MediaDevices;
class QWidget;
class Router;

// What the room's page, stage, tiles and controls use besides the room itself: the room's
// holder, the router, the user look-up and pictures, the devices, the clock of the error
// path and the two dialogs. fromLocator gives the application's; tests give fakes.
struct RoomViewContext {
    std::shared_ptr<LiveKitBloc> liveKit;
    Router *router = nullptr;
    std::function<QCoro::Task<UserData>(QString id)> lookUpUser;
    // A local file with the picture of a web address.
    std::function<QCoro::Task<QString>(QUrl url)> loadImage;
    std::shared_ptr<MediaDevices> devices;
    std::shared_ptr<FeedbackClock> clock;
    // The leave question: true when confirmed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget *context)> confirmLeave;
    std::function<QCoro::Task<std::optional<ScreenSource>>(QWidget *context, QList<ScreenSource> windows)> pickSource;

    // The registered holder, the user repository, the image cache, the media settings'
    // devices, Qt's timers and the real dialogs.
    static RoomViewContext fromLocator(Router *router);
};
