/*
 * Each call builds a new client that the caller owns.
 */
#include "modules/daemon_grpc/daemon_grpc_module_plugin.h"

#include "modules/daemon_grpc/grpc_daemon_client.h"

std::unique_ptr<TervalinDaemonClient> DaemonGrpcModulePlugin::createClient(const QString &target)
{
    return std::make_unique<GrpcDaemonClient>(target);
}
