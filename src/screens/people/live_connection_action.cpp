/*
 * Turns the server's connection events into the relation of one user. The constructor subscribes
 * four handlers; each logs and decodes its payload, checks that the user is a side of the request,
 * and passes the new status to set(), which signals real changes only. Exceptions from subscribing
 * or decoding are logged and go no further, so the last known relation stays.
 */
#include "screens/people/live_connection_action.h"

#include "models/accepted_connection.h"
#include "models/connection_request.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "realtime/realtime_protocol.h"
#include "services/sockets_service.h"

#include <QJsonDocument>

namespace {

const QString kName = QStringLiteral("LiveConnectionAction");

} // namespace

LiveConnectionAction::LiveConnectionAction(PublicUser user, SocketsService *sockets, QObject *parent)
    : QObject(parent)
    , m_user(std::move(user))
{
    if (!sockets)
        return;
    // A failure here must not stop the owner from being built: the object then keeps the relation
    // it was given. Nothing undoes handlers added before the failure.
    try {
        subscribe(*sockets);
    } catch (...) {
        logFailure(kName + QStringLiteral(": Error setting up connection listeners: "), std::current_exception());
    }
}

// The subscriptions have this object as their context: they end with it.
LiveConnectionAction::~LiveConnectionAction() = default;

void LiveConnectionAction::subscribe(SocketsService &sockets)
{
    namespace events = realtime::fromServer;
    // A request read from a payload, or none (logged) when it cannot be read.
    const auto request = [](const SocketData &data, const QString &prefix) -> std::optional<ConnectionRequest> {
        appLog().debug(
            kName + QStringLiteral(": ") + prefix
            + (data ? QString::fromUtf8(QJsonDocument(*data).toJson(QJsonDocument::Compact)) : QStringLiteral("null")));
        if (!data)
            return std::nullopt;
        try {
            return ConnectionRequest::fromJson(*data);
        } catch (...) {
            logFailure(kName + QStringLiteral(": unreadable ") + prefix, std::current_exception(),
                       AppLogger::Level::warning);
            return std::nullopt;
        }
    };
    // The handlers run long after subscribe() has returned, so they capture this helper and
    // request by copy.
    const auto names = [this](const ConnectionRequest &r) { return r.sender == m_user.id || r.receiver == m_user.id; };

    sockets.on(QString(events::newRequestConnection), this, [this, request](const SocketData &d) {
        const std::optional<ConnectionRequest> r = request(d, QStringLiteral("new request: "));
        if (!r)
            return;
        // The direction is seen from the signed-in user. With the shown user "b", a request from
        // "a" to "b" is one we sent, and one from "b" to "a" is one we received.
        if (r->receiver == m_user.id)
            set(ConnectionStatus::requestSent);
        else if (r->sender == m_user.id)
            set(ConnectionStatus::requestReceived);
    });
    sockets.on(QString(events::requestAccepted), this, [this](const SocketData &d) {
        appLog().debug(
            kName + QStringLiteral(": Request accepted: ")
            + (d ? QString::fromUtf8(QJsonDocument(*d).toJson(QJsonDocument::Compact)) : QStringLiteral("null")));
        if (!d)
            return;
        try {
            // This payload wraps the request in an accepted connection, so the shared reader above
            // does not fit and the handler decodes and catches for itself.
            const AcceptedConnection accepted = AcceptedConnection::fromJson(*d);
            // Either side may be the shown user, since a partnership has no direction.
            if (accepted.request.sender == m_user.id || accepted.request.receiver == m_user.id)
                set(ConnectionStatus::partner);
        } catch (...) {
            logFailure(kName + QStringLiteral(": error here 2 "), std::current_exception(), AppLogger::Level::warning);
        }
    });
    sockets.on(QString(events::connectionRejected), this, [this, request, names](const SocketData &d) {
        const auto r = request(d, QStringLiteral("Request rejected: "));
        if (r && names(*r))
            set(ConnectionStatus::none);
    });
    // A cancelled request ends like a rejected one, whichever side had sent it; the relation goes
    // back to none.
    sockets.on(QString(events::connectionCanceled), this, [this, request, names](const SocketData &d) {
        const auto r = request(d, QStringLiteral("Request cancelled: "));
        if (r && names(*r))
            set(ConnectionStatus::none);
    });
}

// Repeated events stop here without a signal. The member is set before the signal, so a slot that
// calls connection() reads the new value.
void LiveConnectionAction::set(ConnectionStatus connection)
{
    if (connection == m_user.connection)
        return;
    m_user.connection = connection;
    emit connectionChanged(connection);
}
