/*
 * Maps a user's four text fields to and from JSON; the id travels as "_id", the others under their
 * member names.
 */
#include "models/chat_user.h"

#include "models/json_read.h"

ChatUser ChatUser::fromJson(const QJsonObject &json)
{
    ChatUser user;
    user.id = readId(json, "_id");
    user.name = readText(json, "name");
    user.thumb = readText(json, "thumb");
    user.username = readText(json, "username");
    return user;
}

OrderedJson ChatUser::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id).insert("name", name).insert("thumb", thumb).insert("username", username);
    return json;
}
