#pragma once

#include "models/outgoing_chat_message.h"

#include <qcoro/qcorotask.h>

class SocketsService;

// The longest message the server takes, in UTF-16 code units; it refuses a longer one.
inline constexpr int kMaxChatMessageLength = 4000;

// Sends a typed message: its row is stored first, pending, so its bubble shows at once, then
// it goes out when connected (without a connection it waits, pending, for the resend of the
// next connect). Completes once the row is stored, which is when the text may leave the
// field; throws when it cannot be stored, and then nothing went out.
QCoro::Task<> sendChatMessage(SocketsService *service, OutgoingChatMessage message);

// The command table of SocketsService, registered anew on every start against
// the new socket, after the socket listeners. It ends with the service's flush
// of the held commands.
void registerSocketCommands(SocketsService &service);

// The commands that keep their meaning without a connection ("chat:new_message":
// the row is stored and goes out with a later connect), registered once.
void registerLastingSocketCommands(SocketsService &service);
