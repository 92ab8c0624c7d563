#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

struct ChatMessageData;
struct OutgoingChatMessage;

namespace socketio {
class SocketIoClient;
}

// The life of the chat messages this client sends over one socket, from the emit to the
// server's acknowledgement: which ids are out and unanswered, so that none goes twice on
// one connection, what goes out again on a connect, in which order, and what the server
// answered. One per socket, shared by the commands and the listeners of its start; it goes
// with the socket. The message's own state is its row's (ChatRepository).
class OutgoingMessages : public QObject
{
    Q_OBJECT

public:
    // The socket's own, made on first use.
    static OutgoingMessages &of(socketio::SocketIoClient &socket);

    // Emits "chat:message" with the payload, unless the id is out already. Returns whether it went.
    bool send(const QString &id, const QJsonObject &payload);
    // Sends again the pending rows, given newest first as the store lists them: oldest
    // first, since the server dates each message as it comes and so keeps the order typed.
    // Rows out already are skipped. Returns how many went.
    int resend(const QList<ChatMessageData> &pending);
    // The connection went, and no acknowledgement will come for what is out: it may go again.
    void connectionLost();
    bool isOut(const QString &id) const { return m_out.contains(id); }

    // The "chat:message" payload of a stored row, and of a typed message.
    static QJsonObject payloadOf(const ChatMessageData &row);
    static QJsonObject payloadOf(const OutgoingChatMessage &message);
    // The reason of a refusal in an acknowledgement's arguments; none when the server took it.
    static std::optional<QString> refusalOf(const QJsonArray &ackArguments);

signals:
    // The server's acknowledgement of a message: it has it (no refusal), or it refused it
    // with the reason's code and will not take it however often it goes again.
    void answered(const QString &id, const std::optional<QString> &refusal);

private:
    explicit OutgoingMessages(socketio::SocketIoClient &socket);

    socketio::SocketIoClient &m_socket;
    // Out and unanswered, with the connection each went on: a late answer of an earlier
    // connection must not free an id sent again since.
    QHash<QString, quint64> m_out;
    quint64 m_connection = 0;
};
