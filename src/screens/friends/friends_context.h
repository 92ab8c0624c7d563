#pragma once

#include "components/media/list_pictures.h"

#include <QPointer>

#include <memory>

class FriendshipsBloc;
class Router;

// What the friends page works with: the holder, the router and the pictures.
struct FriendsContext {
    std::shared_ptr<FriendshipsBloc> bloc;
    QPointer<Router> router;
    ListPictures::Loader loadImage; // empty: initials stand in for pictures

    // The registered holder and image cache, over this router.
    static FriendsContext fromLocator(Router *router);
};
