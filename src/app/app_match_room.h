#pragma once

#include "screens/matches/match_room_slots.h"

// The parts of a match's room that the features beside the match page build: the live-room
// card, the LAN panel, the match chat view and the chat input. One line per feature.
class Router;

// router: where the live-room card opens the room page.
MatchRoomSlots appMatchRoomSlots(Router *router);
