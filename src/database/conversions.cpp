/*
 * Copies backend models field by field into the two shapes the store takes: companions for writes
 * and full rows for direct use. Assigning a companion field is what makes it present, so
 * putValue() writes it, while a field nobody assigns is skipped. A field added to a model must
 * therefore be added here by hand: a forgotten one still compiles and simply stays absent. The
 * functions share no state and can be called in any order.
 */
#include "database/conversions.h"

MatchCompanion toMatchCompanion(const Match &match)
{
    MatchCompanion companion;
    companion.id = match.id;
    companion.game = match.game;
    companion.title = match.title;
    companion.platform = match.platform;
    companion.date = match.date;
    companion.user = match.user;
    companion.description = match.description;
    // qint64 is the plain integer type that RowReader::convert() reads back.
    companion.duration = qint64(match.duration);
    companion.isPrivate = match.isPrivate;
    companion.tournament = match.tournament;
    companion.status = match.status;
    companion.joined = match.joined;
    companion.inviteds = match.inviteds;
    companion.blockedUsers = match.blockedUsers;
    companion.createdAt = match.createdAt;
    companion.lanEnabled = match.lanEnabled;
    return companion;
}

ChatMessageCompanion toChatMessageCompanion(const ChatMessage &message)
{
    ChatMessageCompanion companion;
    companion.id = message.id;
    companion.status = message.status;
    companion.content = message.content;
    companion.conversation = message.conversation;
    companion.creator = message.creator;
    companion.date = message.date;
    companion.updatedAt = message.updatedAt;
    companion.type = message.type;
    return companion;
}

NotificationCompanion toNotificationCompanion(const UserNotification &notification)
{
    NotificationCompanion companion;
    companion.id = notification.id;
    companion.type = notification.type;
    companion.title = notification.title;
    companion.thumb = notification.thumb;
    companion.sender = notification.sender;
    companion.path = notification.path;
    companion.read = notification.read;
    companion.date = notification.date;
    return companion;
}

GameCompanion toGameCompanion(const Game &game)
{
    GameCompanion companion;
    companion.id = game.id;
    companion.name = game.name;
    companion.slug = game.slug;
    companion.apiId = qint64(game.gameId);
    companion.platforms = game.platforms;
    companion.background = game.background;
    companion.screenshots = game.screenshots;
    companion.description = game.description;
    // The clock is read on each call, so converting the same game twice can give two different
    // companions.
    companion.lastUpdated = QDateTime::currentDateTime();
    return companion;
}

UserData toUserData(const PublicUser &user, const QDateTime &lastUpdated)
{
    UserData row;
    row.id = user.id;
    row.name = user.name;
    row.username = user.username;
    row.thumb = user.thumb;
    row.image = user.image;
    // The caller hands in the time, so the row can carry the very one that was written; a second
    // clock reading could differ from it.
    row.lastUpdated = lastUpdated;
    row.subscriptionStatus = user.subscriptionStatus;
    return row;
}

ChatMessageData toChatMessageData(const ChatMessage &message)
{
    ChatMessageData row;
    row.id = message.id;
    row.status = message.status;
    row.content = message.content;
    row.conversation = message.conversation;
    row.creator = message.creator;
    row.date = message.date;
    row.updatedAt = message.updatedAt;
    row.type = message.type;
    // Set outright because a full row has no absent state: each field needs a value.
    row.pending = false;
    return row;
}
