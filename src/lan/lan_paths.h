#pragma once

#include <QString>

// Where the LAN's outside programs live on Linux.
struct LanPaths {
    // The daemon, in the install folder beside the program (never the working folder).
    QString daemon;
    // The VPN client as bundled with the program, and the folder it is unpacked into (under
    // the application-data folder) for the daemon to run.
    QString vpnClientAsset;
    QString vpnClientFolder;
    // The per-match configuration files: a folder that only root can write (the daemon's).
    QString configFolder;

    QString vpnClient() const { return vpnClientFolder + QStringLiteral("/netbird"); }
    QString configFile(const QString &matchId) const
    {
        return configFolder + QStringLiteral("/config_") + matchId + QStringLiteral(".json");
    }

    // The installed program's paths: bin/tervalin-daemon beside the executable,
    // share/tervalin/netbird/netbird for the bundled client, /var/lib/tervalin/netbird for the
    // configurations. In builds for the tests, TERVALIN_LAN_VPN_CLIENT replaces the bundled
    // client (the journeys' stand-in); the daemon's path has no such door.
    static LanPaths installed();
};
