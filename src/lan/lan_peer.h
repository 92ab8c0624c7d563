#pragma once

#include <QList>
#include <QString>

#include <optional>

// The match whose LAN is wanted, and its setup key (empty: still to be fetched).
struct LanConnectParams {
    QString matchId;
    QString setupKey;

    bool operator==(const LanConnectParams &) const = default;
};

// One member of the virtual network; a text the daemon sends empty is none.
struct LanPeer {
    std::optional<QString> ip;
    std::optional<QString> fqdn;
    std::optional<QString> connectionType;
    bool direct = false;

    bool operator==(const LanPeer &) const = default;
};
