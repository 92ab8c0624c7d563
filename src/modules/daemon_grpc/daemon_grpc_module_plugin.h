/*
 * Lets a plugin loader obtain a gRPC-backed daemon client through the DaemonModule interface
 * without naming the concrete class.
 */
#pragma once

#include "lan/daemon_client.h"

#include <QObject>

// The root object of libtervalin_daemon_grpc.so.
class DaemonGrpcModulePlugin final : public QObject, public DaemonModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TervalinDaemonModule_iid)
    Q_INTERFACES(DaemonModule)

public:
    std::unique_ptr<TervalinDaemonClient> createClient(const QString &target) override;
};
