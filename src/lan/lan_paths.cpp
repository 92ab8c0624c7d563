/*
 * Builds the LAN's file paths from the executable's folder, the application-data folder and a
 * fixed system folder, without checking that they exist.
 */
#include "lan/lan_paths.h"

#include "platform/test_overrides.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

LanPaths LanPaths::installed()
{
    const QString bin = QCoreApplication::applicationDirPath();
    LanPaths paths;
    paths.daemon = bin + QStringLiteral("/tervalin-daemon");
    // cleanPath folds the "..", so /opt/x/bin leads to /opt/x/share/tervalin/netbird/netbird.
    paths.vpnClientAsset = testOverride("TERVALIN_LAN_VPN_CLIENT")
                               .value_or(QDir::cleanPath(bin + QStringLiteral("/../share/tervalin/netbird/netbird")));
    paths.vpnClientFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/bin");
    paths.configFolder = QStringLiteral("/var/lib/tervalin/netbird");
    return paths;
}
