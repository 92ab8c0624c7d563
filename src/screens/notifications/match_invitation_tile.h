#pragma once

#include "components/style/app_icons.h"
#include "repositories/notification_with_sender.h"

#include <QString>

// The tile of a match invitation or a system notice, as the notification lists paint it: the
// game's picture (a game-controller outline without one), "You have a new invitation to:" and
// the match's title, "@" and the sender's user name, and a forward arrow. A tap opens the
// match; a swipe from start to end asks for its deletion and sends the tile away.
class MatchInvitationTile
{
public:
    static constexpr AppIcon placeholder = AppIcon::gamepadOutline;
    static constexpr AppIcon trailingIcon = AppIcon::arrowForward;

    static QString title(const NotificationWithSender &row);
    // The game's cover, cropped as the game-search host serves it; empty when there is none.
    static QString pictureUrl(const NotificationWithSender &row);
};
