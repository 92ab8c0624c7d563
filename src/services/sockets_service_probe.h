#pragma once

// What the tests look at inside SocketsService: the command table and the held commands.
// The application never includes this header.

#include "services/sockets_service.h"

struct SocketsServiceProbe {
    static bool isReady(const SocketsService &service) { return service.m_ready; }
    static const std::vector<BufferedCommand> &buffer(const SocketsService &service) { return service.m_buffer; }
    static bool hasHandler(const SocketsService &service, const QString &name)
    {
        return service.m_handlers.contains(name);
    }
};
