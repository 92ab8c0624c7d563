/*
 * Passes two registration functions to the service to run later, but calls the third directly,
 * needing no socket.
 */
#include "realtime/realtime_registrars.h"

#include "realtime/socket_commands.h"
#include "realtime/socket_listeners.h"
#include "services/sockets_service.h"

void installRealtimeRegistrars(SocketsService &service)
{
    service.setListenerRegistrar(registerSocketListeners);
    service.setCommandRegistrar(registerSocketCommands);
    registerLastingSocketCommands(service);
}
