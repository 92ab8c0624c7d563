#pragma once

#include "components/media/list_pictures.h"
#include "database/tables/friendship_table.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MessagesBloc;
class NetworkImageCache;
class Router;
class SocketsService;
class UserChatsBloc;

// What the chat page, the user chat page and their parts work with.
struct ChatContext {
    // The friendship with the partner (its id is the conversation's), the conversation's
    // desktop notices closed on the way; fails when there is none.
    using FriendshipLookup = std::function<QCoro::Task<FriendshipData>(QString partnerId)>;
    using MessagesFactory = std::function<std::unique_ptr<MessagesBloc>()>;

    std::shared_ptr<UserChatsBloc> chats;
    std::shared_ptr<SocketsService> sockets; // null: no rooms joined, nothing sent
    QPointer<Router> router;
    FriendshipLookup openUserChat;
    MessagesFactory makeMessages; // empty: a holder over the thread's store
    ListPictures::Loader loadImage; // empty: initials stand in for pictures
    std::shared_ptr<NetworkImageCache> images;
    std::function<QString()> me; // the signed-in user's id
    std::function<QDateTime()> now; // empty: the clock

    // The registered holders and services, over this router.
    static ChatContext fromLocator(Router *router);
};

class FriendshipRepository;
class LocalNotificationsService;

// openUserChat over a store's friendships (empty: the thread's) and the desktop notices (null:
// the registered ones, if any).
ChatContext::FriendshipLookup storeFriendshipLookup(std::function<FriendshipRepository &()> friendships = {},
                                                    std::shared_ptr<LocalNotificationsService> notices = nullptr);
