#pragma once

class SocketsService;

// The command table of SocketsService, registered anew on every start against
// the new socket (a new send set with it), after the socket listeners. It ends
// with the service's flush of the held commands.
void registerSocketCommands(SocketsService &service);
