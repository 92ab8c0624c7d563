#pragma once

class SocketsService;

// The command table of SocketsService, registered anew on every start against
// the new socket, after the socket listeners. It ends with the service's flush
// of the held commands.
void registerSocketCommands(SocketsService &service);

// The commands that keep their meaning without a connection ("chat:new_message":
// the row is stored and goes out with a later connect), registered once.
void registerLastingSocketCommands(SocketsService &service);
