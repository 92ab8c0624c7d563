#include "app/app_match_room.h"

MatchRoomSlots appMatchRoomSlots()
{
    MatchRoomSlots fill;
    // fill.liveRoomCard, fill.lanPanel, fill.chatView and fill.chatInput come with their
    // features; until then the room view keeps its own places.
    return fill;
}
