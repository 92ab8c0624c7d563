#pragma once

// The scripted room and devices in place of the room's late module, when the test environment
// asks for them with "TERVALIN_SCRIPTED_ROOM" set to 1 (the journeys and screenshots on a
// machine without a camera), or the real room with the scripted devices and their synthetic
// media with it set to "devices" (journeys through a real media server on such a machine).
// Only a program built for the tests calls it; a normal start never sets the variable.
namespace scriptedroom {

inline constexpr auto variable = "TERVALIN_SCRIPTED_ROOM";

// Puts the stand-ins the variable asks for in place (roomsources::setStandIns); none when unset.
void installFromEnvironment();

} // namespace scriptedroom
