// MatchData's own members beyond the generated ones: the desktop notifications about a
// match carry its JSON form and read it back when clicked.
#include "database/tables/match_table.h"

#include "database/codecs/app_value_serializer.h"
#include "database/store_error.h"

namespace {

// Puts the key's name in front of the serializer's message, so a failure tells which member was
// bad. A missing key therefore throws for a plain T and gives nullopt for an optional one.
template<class T>
T readKey(const QJsonObject &json, const char *key)
{
    try {
        // A missing key reads as null.
        return AppValueSerializer::shared().fromJson<T>(json.value(QLatin1String(key)));
    } catch (const StoreError &error) {
        throw StoreReadError(QStringLiteral("MatchData: \"%1\": %2").arg(QLatin1String(key), error.message()));
    }
}

// Turns the lookup's exception for a bad index into StoreReadError, naming the key and the index.
template<class E>
E enumKey(qint64 index, const char *key)
{
    try {
        return enumAtIndex<E>(index);
    } catch (const std::exception &) {
        throw StoreReadError(
            QStringLiteral("MatchData: \"%1\": %2 is no valid index").arg(QLatin1String(key)).arg(index));
    }
}

} // namespace

MatchData MatchData::fromJson(const QJsonObject &json)
{
    MatchData row;
    row.id = readKey<QString>(json, "id");
    row.game = readKey<QString>(json, "game");
    row.title = readKey<QString>(json, "title");
    // Platform and status are held as plain indexes until the other keys are read, so a missing or
    // mistyped key is reported before an index out of range. The number is the enum's index, not
    // the RAWG id that PlatformListConverter stores.
    const qint64 platform = readKey<qint64>(json, "platform");
    row.date = readKey<QDateTime>(json, "date");
    row.user = readKey<QString>(json, "user");
    row.description = readKey<QString>(json, "description");
    row.duration = readKey<qint64>(json, "duration");
    row.isPrivate = readKey<bool>(json, "private");
    row.tournament = readKey<std::optional<QString>>(json, "tournament");
    const qint64 status = readKey<qint64>(json, "status");
    row.joined = readKey<QStringList>(json, "joined");
    row.inviteds = readKey<QStringList>(json, "inviteds");
    row.blockedUsers = readKey<QStringList>(json, "blockedUsers");
    row.createdAt = readKey<QDateTime>(json, "createdAt");
    row.lastUpdated = readKey<QDateTime>(json, "lastUpdated");
    row.updatedAt = readKey<std::optional<QDateTime>>(json, "updatedAt");
    row.lanEnabled = readKey<bool>(json, "lanEnabled");
    row.platform = enumKey<PlatformId>(platform, "platform");
    row.status = enumKey<MatchStatus>(status, "status");
    return row;
}

// An argument left as nullopt keeps the current value, while an empty list that is set does
// replace joined. The other fields are copied unchanged, including lastUpdated and updatedAt.
MatchData MatchData::copyWith(std::optional<MatchStatus> newStatus, std::optional<QStringList> newJoined) const
{
    MatchData copy = *this;
    if (newStatus)
        copy.status = *newStatus;
    if (newJoined)
        copy.joined = *newJoined;
    return copy;
}
