/*
 * Converts a user to and from JSON, with the same keys in both directions. The key names differ
 * from some member names, as in "_id" and "subscription_status", so renaming a member must leave
 * its key alone.
 */
#include "models/public_user.h"

#include "models/json_read.h"

PublicUser PublicUser::fromJson(const QJsonObject &json)
{
    PublicUser user;
    user.id = readId(json, "_id");
    user.name = readText(json, "name");
    user.username = readText(json, "username");
    user.thumb = readText(json, "thumb");
    user.image = readText(json, "image");
    // The fallbacks here repeat the member defaults in the struct; change both together.
    user.connection = readEnumOr(json, "connection", ConnectionStatus::none);
    user.subscriptionStatus = readEnumOr(json, "subscription_status", SubscriptionStatus::free);
    return user;
}

OrderedJson PublicUser::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id)
        .insert("name", name)
        .insert("username", username)
        .insert("thumb", thumb)
        .insert("image", image)
        .insert("connection", enumIndex(connection))
        .insert("subscription_status", enumIndex(subscriptionStatus));
    return json;
}
