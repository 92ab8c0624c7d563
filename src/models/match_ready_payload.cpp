/*
 * Reads and writes the two required members of the payload; an empty title passes, an empty match
 * id throws.
 */
#include "models/match_ready_payload.h"

#include "models/json_read.h"

MatchReadyPayload MatchReadyPayload::fromJson(const QJsonObject &json)
{
    MatchReadyPayload payload;
    payload.title = readText(json, "title");
    payload.match = readId(json, "match");
    return payload;
}

OrderedJson MatchReadyPayload::toOrderedJson() const
{
    OrderedJson json;
    json.insert("title", title).insert("match", match);
    return json;
}
