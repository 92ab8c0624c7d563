#pragma once

#include "models/public_user.h"

#include <QObject>

class SocketsService;

// The relation of one shown user, kept current by the server's connection events: a request
// to or from that user, accepted, rejected or cancelled. Events about other users and payloads
// that cannot be read change nothing. It owns its user (each row hands it its own copy) and its
// four subscriptions, which end with it.
class LiveConnectionAction : public QObject
{
    Q_OBJECT

public:
    // sockets: null leaves the relation as given.
    LiveConnectionAction(PublicUser user, SocketsService *sockets, QObject *parent = nullptr);
    ~LiveConnectionAction() override;

    const PublicUser &user() const { return m_user; }
    ConnectionStatus connection() const { return m_user.connection; }

signals:
    void connectionChanged(ConnectionStatus connection);

private:
    void subscribe(SocketsService &sockets);
    void set(ConnectionStatus connection);

    PublicUser m_user;
};
