/*
 * Fills a RoomViewContext with the application's services and dialogs. A service the locator
 * doesn't find leaves its field empty, so code using liveKit, loadImage or devices has to check
 * them first.
 */
#include "screens/room/room_view_context.h"

#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/feedback/feedback.h"
#include "components/feedback/feedback_clock.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "screens/room/screen_source_picker.h"

RoomViewContext RoomViewContext::fromLocator(Router *router)
{
    RoomViewContext context;
    context.liveKit = serviceLocator().findShared<LiveKitBloc>();
    context.router = router;
    context.lookUpUser = [](QString id) -> QCoro::Task<UserData> {
        // The repository is fetched at each look-up, not when the context is built.
        UserData user = co_await RepositoryHub::instance().userRepository().getUserById(std::move(id));
        co_return user;
    };
    if (const std::shared_ptr<NetworkImageCache> images = serviceLocator().findShared<NetworkImageCache>()) {
        // The lambda holds a shared pointer of its own, so the cache lives at least as long as a
        // copy of this function does.
        context.loadImage = [images](QUrl url) { return images->localFile(std::move(url)); };
    }
    if (context.liveKit) {
        // The devices are the ones the holder's media settings use, so without a holder there are
        // none.
        if (const std::shared_ptr<MediaSettingsBloc> media = context.liveKit->mediaSettings())
            context.devices = media->sharedDevices();
    }
    context.clock = systemFeedbackClock();
    context.confirmLeave = [](QWidget *widget) { return showConfirmDialog(widget); };
    context.pickSource
        = [](QWidget *widget, QList<ScreenSource> windows) { return pickScreenSource(widget, std::move(windows)); };
    return context;
}
