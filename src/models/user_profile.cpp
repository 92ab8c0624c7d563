/*
 * Converts the profile to and from JSON, each field under the same key in both directions. A new
 * field needs a line in fromJson and one in toOrderedJson, or it is lost on one of the two ways.
 */
#include "models/user_profile.h"

#include "models/json_read.h"

UserProfile UserProfile::fromJson(const QJsonObject &json)
{
    UserProfile profile;
    profile.id = readId(json, "_id");
    profile.name = readText(json, "name");
    profile.username = readText(json, "username");
    profile.email = readText(json, "email");
    profile.platforms = readIntList(json, "platforms");
    profile.image = readText(json, "image");
    profile.thumb = readText(json, "thumb");
    profile.notifications = readInt(json, "notifications");
    // The fallbacks passed here equal the defaults in the struct, so a default-built profile and
    // one read with fallbacks agree; change them together.
    profile.availability = readEnumOr(json, "availability", UserAvailability::everyone);
    profile.subscriptionStatus = readEnumOr(json, "subscription_status", SubscriptionStatus::free);
    return profile;
}

OrderedJson UserProfile::toOrderedJson() const
{
    OrderedJson json;
    json.insert("_id", id)
        .insert("name", name)
        .insert("username", username)
        .insert("email", email)
        .insert("platforms", jsonArray(platforms))
        .insert("image", image)
        .insert("thumb", thumb)
        .insert("notifications", notifications)
        .insert("availability", enumIndex(availability))
        .insert("subscription_status", enumIndex(subscriptionStatus));
    return json;
}
