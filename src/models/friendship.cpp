/*
 * Maps a friendship to and from JSON, with the creation date as ISO text and the status as its
 * index.
 */
#include "models/friendship.h"

#include "models/json_read.h"

Friendship Friendship::fromJson(const QJsonObject &json)
{
    Friendship friendship;
    friendship.createdAt = readDateTime(json, "createdAt");
    friendship.id = readId(json, "_id");
    friendship.user1 = readId(json, "user1");
    friendship.user2 = readId(json, "user2");
    // The fallback is broke, so an unusable status does not make two users count as friends.
    friendship.status = readEnumOr(json, "status", FriendshipStatus::broke);
    return friendship;
}

OrderedJson Friendship::toOrderedJson() const
{
    OrderedJson json;
    json.insert("createdAt", isoDateText(createdAt))
        .insert("_id", id)
        .insert("user1", user1)
        .insert("user2", user2)
        .insert("status", enumIndex(status));
    return json;
}
