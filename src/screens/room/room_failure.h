#pragma once

#include "room/room_client.h"

#include <QString>

#include <exception>

// Failures of the room's controls end at the action that met them: logged and handed to the
// error reporter, so the controls stay usable and nothing else has to catch them.
namespace roomfailure {

void report(const QString &context, const QString &error);
void report(const QString &context, std::exception_ptr error);
// A room call's answer that reports a failure with that context.
RoomDone reporting(QString context);
// A room call's answer that only logs a failure (at error level).
RoomDone logging(QString context);

} // namespace roomfailure
