#pragma once

class SocketsService;

// Plugs the socket listeners and the command table into the service; every
// start then registers them anew against its socket. The lasting commands are
// registered at once. The composition root calls it once.
void installRealtimeRegistrars(SocketsService &service);
