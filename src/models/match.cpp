/*
 * Reads a match from its JSON object and writes it back with the keys in a fixed order. The first
 * required key that is missing or malformed throws, so no partly filled match gets out.
 */
#include "models/match.h"

#include "models/json_read.h"

Match Match::fromJson(const QJsonObject &json)
{
    Match match;
    match.id = readId(json, "_id");
    match.game = readId(json, "game");
    match.platform = readPlatformId(json, "platform");
    // An instant given in UTC becomes local time here, while createdAt keeps the form it came in.
    match.date = readDateTime(json, "date").toLocalTime();
    match.user = readId(json, "user");
    match.inviteds = readIdList(json, "inviteds");
    match.title = readText(json, "title");
    match.description = readText(json, "description");
    match.duration = readInt(json, "duration");
    match.joined = readIdList(json, "joined");
    match.isPrivate = readBool(json, "private");
    match.tournament = readOptionalText(json, "tournament");
    // The one lenient key: an unknown or missing status counts as waiting.
    match.status = readEnumOr(json, "status", MatchStatus::waiting);
    match.createdAt = readDateTime(json, "createdAt");
    match.lanEnabled = readBool(json, "lanEnabled");
    match.blockedUsers = readIdList(json, "blockedUsers");
    match.updatedAt = readOptionalDateTime(json, "updatedAt");
    return match;
}

OrderedJson Match::toOrderedJson() const
{
    OrderedJson json;
    // A local `date` is written without a Z and createdAt, turned to UTC, with one. At two hours
    // ahead of UTC, 18:00Z is read as 20:00 and written back as 20:00 without a zone.
    json.insert("_id", id)
        .insert("game", game)
        .insert("platform", rawgId(platform))
        .insert("date", isoDateText(date))
        .insert("user", user)
        .insert("inviteds", jsonArray(inviteds))
        .insert("title", title)
        .insert("description", description)
        .insert("duration", duration)
        .insert("joined", jsonArray(joined))
        .insert("private", isPrivate)
        .insert("tournament", jsonOrNull(tournament))
        .insert("status", enumIndex(status))
        .insert("createdAt", isoDateText(createdAt.toUTC()))
        .insert("lanEnabled", lanEnabled)
        .insert("blockedUsers", jsonArray(blockedUsers))
        .insert("updatedAt", jsonOrNull(updatedAt));
    return json;
}
