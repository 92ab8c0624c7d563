/*
 * Reads and writes the invitation payload; both ids must be valid and not empty, while name and
 * url may be empty texts.
 */
#include "models/match_invitation.h"

#include "models/json_read.h"

MatchInvitation MatchInvitation::fromJson(const QJsonObject &json)
{
    MatchInvitation invitation;
    invitation.name = readText(json, "name");
    invitation.url = readText(json, "url");
    invitation.match = readId(json, "match");
    invitation.user = readId(json, "user");
    invitation.img = readOptionalText(json, "img");
    return invitation;
}

OrderedJson MatchInvitation::toOrderedJson() const
{
    // "img" comes before "user" on the wire.
    OrderedJson json;
    // An absent img is written as null, which fromJson reads back as absent.
    json.insert("name", name)
        .insert("url", url)
        .insert("match", match)
        .insert("img", jsonOrNull(img))
        .insert("user", user);
    return json;
}
