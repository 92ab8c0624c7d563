#include "database/local_chat_summary.h"

QJsonObject LocalChatSummary::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("user"), user.toJson());
    json.insert(QStringLiteral("unreadCount"), QJsonValue(unreadCount));
    json.insert(QStringLiteral("message"), message.toJson());
    return json;
}
