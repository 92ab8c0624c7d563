/*
 * Supplies the four factories a match room uses to build its live-room card, LAN panel, chat view
 * and chat input. Each one runs when it is called with a MatchRoomView, and takes the match and
 * its blocs at that moment. The card and the input also follow later changes through the view's
 * shownMatchChanged signal. Both chat parts get their pictures from the same kind of loader.
 */
#include "app/app_match_room.h"

#include "blocs/chat/messages_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "router/router.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_list.h"
#include "screens/lan/lan_panel.h"
#include "screens/matches/join_match_button.h"
#include "screens/matches/match_room_view.h"
#include "screens/room/live_room_card.h"
#include "services/sockets_service.h"

#include <QPointer>

namespace {

// The players' pictures through the image cache; none without one.
ListPictures::Loader pictureLoader()
{
    const std::shared_ptr<NetworkImageCache> images = serviceLocator().findShared<NetworkImageCache>();
    if (!images)
        return {};
    // The loader holds a share of the cache, so the cache lives at least as long as any copy of
    // the loader.
    return [images](QUrl url) { return images->localFile(std::move(url)); };
}

} // namespace

MatchRoomSlots appMatchRoomSlots(Router *router)
{
    MatchRoomSlots fill;
    fill.liveRoomCard = [router](MatchRoomView &view) -> QWidget * {
        LiveRoomCard::Parts parts;
        parts.liveKit = serviceLocator().findShared<LiveKitBloc>();
        // A null or already destroyed router turns the card's push into a no-op.
        QPointer<Router> target(router);
        parts.push = [target](const QString &location) {
            if (target)
                target->push(location);
        };
        auto *card = new LiveRoomCard(view.shownMatch(), view.userId(), std::move(parts));
        QObject::connect(&view, &MatchRoomView::shownMatchChanged, card, &LiveRoomCard::setMatch);
        return card;
    };
    fill.lanPanel = [](MatchRoomView &view) -> QWidget * {
        // The panel gets just the match's id, once; it is not connected to shownMatchChanged as
        // the card and the input are.
        return new LanPanel(serviceLocator().getShared<LanSessionBloc>(), view.shownMatch().id);
    };
    fill.chatView = [](MatchRoomView &view) -> QWidget * {
        auto *chat = MatchChatView::forRoom(view, serviceLocator().getShared<MessagesBloc>().get());
        chat->list()->setPictureLoader(pictureLoader());
        return chat;
    };
    fill.chatInput = [](MatchRoomView &view) -> QWidget * {
        MatchRoomView *room = &view;
        auto *input = new MatchChatInput(
            &socketsService(), &RepositoryHub::instance().userRepository(), view.shownMatch(), view.userId(),
            [room](QWidget *parent) -> QWidget * {
                // Read from the room when the button is made, so it gets the match shown then, not
                // the one the input was built with. The match that joining returns goes back into
                // the room.
                auto *join = new JoinMatchButton(room->shownMatch(), room->userId(), parent);
                QObject::connect(join, &JoinMatchButton::joined, room, &MatchRoomView::setShownMatch);
                return join;
            });
        input->setPictureLoader(pictureLoader());
        QObject::connect(&view, &MatchRoomView::shownMatchChanged, input, &MatchChatInput::setMatch);
        return input;
    };
    return fill;
}
