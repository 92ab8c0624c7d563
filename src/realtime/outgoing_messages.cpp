/*
 * Tracks chat messages from emit to acknowledgement, keyed by id with the number of the connection
 * each went on. send() refuses an id still out, the acknowledgement frees it and emits answered,
 * and connectionLost() frees all of them so that resend() can emit them again.
 */
#include "realtime/outgoing_messages.h"

#include "models/outgoing_chat_message.h"
#include "realtime/realtime_protocol.h"
#include "repositories/chat_repository.h"
#include "socketio/socket_io_client.h"

#include <QPointer>

using namespace realtime;

OutgoingMessages::OutgoingMessages(socketio::SocketIoClient &socket)
    : QObject(&socket)
    , m_socket(socket)
{
}

OutgoingMessages &OutgoingMessages::of(socketio::SocketIoClient &socket)
{
    if (auto *found = socket.findChild<OutgoingMessages *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new OutgoingMessages(socket);
}

bool OutgoingMessages::send(const QString &id, const QJsonObject &payload)
{
    if (m_out.contains(id))
        return false;
    const quint64 connection = m_connection;
    // Recorded before the emit, so the id already counts as out when the callback runs.
    m_out.insert(id, connection);
    const QPointer<OutgoingMessages> self(this);
    m_socket.emitEvent(QString(toServer::chatMessage), QJsonArray{payload},
                       [self, id, connection](const QJsonArray &arguments) {
                           if (!self)
                               return;
                           const auto it = self->m_out.constFind(id);
                           // If an id goes out on connection 0, is lost and goes again on
                           // connection 1, a late answer to the first finds 1 instead of 0 and
                           // leaves the entry. The answer itself is still passed on below.
                           if (it != self->m_out.cend() && *it == connection)
                               self->m_out.erase(it);
                           emit self->answered(id, refusalOf(arguments));
                       });
    return true;
}

int OutgoingMessages::resend(const QList<ChatMessageData> &pending)
{
    int sent = 0;
    for (auto it = pending.crbegin(); it != pending.crend(); ++it)
        sent += send(it->id, payloadOf(*it)) ? 1 : 0;
    return sent;
}

void OutgoingMessages::connectionLost()
{
    // No answered signal is emitted for these ids.
    m_out.clear();
    ++m_connection;
}

std::optional<QString> OutgoingMessages::refusalOf(const QJsonArray &ackArguments)
{
    // A missing or non-object first argument becomes an empty object, which has no error and so
    // counts as accepted.
    const QJsonObject answer = ackArguments.isEmpty() ? QJsonObject() : ackArguments.first().toObject();
    const QJsonValue error = answer.value(keys::error);
    // Any other value is a refusal: an error of true without a message text gives unknownRefusal.
    if (error.isUndefined() || error.isNull() || error == QJsonValue(false))
        return std::nullopt;
    const QString reason = answer.value(keys::message).toString();
    return reason.isEmpty() ? QString(unknownRefusal) : reason;
}

QJsonObject OutgoingMessages::payloadOf(const OutgoingChatMessage &message)
{
    return message.toJson();
}

QJsonObject OutgoingMessages::payloadOf(const ChatMessageData &row)
{
    return QJsonObject{{QString(keys::id), row.id},
                       {QString(keys::conversation), row.conversation},
                       {QString(keys::content), row.content},
                       {QString(keys::type), enumIndex(row.type)}};
}
