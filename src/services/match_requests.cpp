/*
 * Turns match request structs into the JSON objects and query pairs that go to the backend. The
 * conversions read only their own struct and check nothing, so empty texts and zero ids go out as
 * they stand. A range or presence rule therefore has to be kept by whoever fills the struct.
 */
#include "services/match_requests.h"

#include "models/iso_date.h"

#include <QJsonArray>

QJsonObject CreateMatchRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("date"), isoDateText(date)},
                       {QStringLiteral("inviteds"), QJsonArray::fromStringList(inviteds)},
                       {QStringLiteral("game"), game},
                       {QStringLiteral("platform"), platform},
                       {QStringLiteral("duration"), duration},
                       {QStringLiteral("lanEnabled"), lanEnabled}};
}

QJsonObject UpdateMatchRequest::toJson() const
{
    // All three fields are sent even when the caller set only one, so an untouched title goes out
    // as empty text. A double holds whole numbers exactly up to 2^53, far above present epoch
    // milliseconds: 1700000000000 arrives unchanged.
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("date"), double(date)}};
}

QJsonObject JoinLiveRoomRequest::toJson() const
{
    return QJsonObject{
        {QStringLiteral("match"), match}, {QStringLiteral("audio"), audio}, {QStringLiteral("video"), video}};
}

QJsonObject MatchUserBody::toJson() const
{
    return QJsonObject{{QStringLiteral("matchId"), matchId}, {QStringLiteral("userId"), userId}};
}

QJsonObject MatchesQuery::toJson() const
{
    QJsonObject json{{QStringLiteral("type"), enumName(type)},
                     {QStringLiteral("sort"), enumValueName(sort)},
                     {QStringLiteral("limit"), limit},
                     {QStringLiteral("sortBy"), enumValueName(sortBy)}};
    // Without a cursor the key is absent rather than null.
    if (cursor)
        json.insert(QStringLiteral("cursor"), *cursor);
    return json;
}

resturl::QueryItems MatchesQuery::toQuery() const
{
    // A list keeps the pairs in this order, while QJsonObject sorts its keys. A new filter has to
    // be added here and in toJson().
    resturl::QueryItems items{{QStringLiteral("type"), enumName(type)},
                              {QStringLiteral("sort"), enumValueName(sort)},
                              {QStringLiteral("limit"), QString::number(limit)},
                              {QStringLiteral("sortBy"), enumValueName(sortBy)}};
    if (cursor)
        items.emplaceBack(QStringLiteral("cursor"), *cursor);
    return items;
}
