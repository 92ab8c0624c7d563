#pragma once

#include <QJsonObject>

// The hook's "room" command: plays the scripted room's other side for a journey (only when the
// scripted room is in use, TERVALIN_SCRIPTED_ROOM=1). {"action": "join", "identity", "name"}
// brings a participant in with a camera and a microphone; {"action": "speak", "identity",
// "level"} makes it speak; {"action": "state"} tells the holder's status and the tiles.
namespace automation {

QJsonObject scriptRoom(const QJsonObject &request);

} // namespace automation
