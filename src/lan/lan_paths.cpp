#include "lan/lan_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}
} // namespace

LanPaths LanPaths::installed()
{
    const QString bin = QCoreApplication::applicationDirPath();
    LanPaths paths;
    paths.daemon = bin + QStringLiteral("/tervalin-daemon");
    paths.vpnClientAsset = fromEnvironment("TERVALIN_LAN_VPN_CLIENT",
                                           QDir::cleanPath(bin + QStringLiteral("/../share/tervalin/netbird/netbird")));
    paths.vpnClientFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/bin");
    paths.configFolder = QStringLiteral("/var/lib/tervalin/netbird");
    return paths;
}
