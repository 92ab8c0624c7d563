#pragma once

#include "models/model_error.h"

#include <QString>

#include <array>
#include <cstddef>

// The closed value sets of the data model. The declaration order is part of
// the wire and storage format: a value's index is how it is stored, and how it
// travels in JSON unless noted.

enum class MatchStatus { waiting, running, finished, cancelled };
enum class ChatMessageStatus { sent, delivered, read, deleted };
enum class ChatMessageType { user, group, match };
// Where a message this client sends stands: stored and not yet out, out and answered by the
// server's acknowledgement, confirmed with the server's id and date, or refused by the server
// (its reason beside it). Every other message the store holds is confirmed.
enum class SendState { pending, sent, confirmed, failed };
enum class NotificationType { system, request, matchInvitation };
enum class FriendshipStatus { alive, broke };
enum class ConnectionStatus { none, requestSent, requestReceived, partner, blocked };
enum class UserAvailability { everyone, partners, no };
enum class SubscriptionStatus { free, trial, active, expired };
// Travels as its RAWG platform id (rawgId), stored as its index.
enum class PlatformId {
    pc,
    mobile,
    playstation2,
    playstation3,
    playstation4,
    playstation5,
    psVita,
    psp,
    ds,
    threeDs,
    wii,
    wiiU,
    switch1,
    xboxOld,
    xbox360,
    xboxOne,
    xboxSeries,
};
enum class ReportType { spam, childAbuse };
enum class AttachmentType { video, image, audio, document, poll };
enum class NotificationConfigurationStatus { enabled, mute, mentions };
enum class NotificationConfigurationType { chatMessage, userChat, userInvitations };
enum class ConnectionRequestStatus { pending, accepted, rejected };
enum class BugReportType { appBug, other };
enum class ReportStatus { open, unredReview, rejected, closed };
// Travels as the value's name (enumName).
enum class MatchesFilterType { all, created, joined };
enum class SortType { desc };
enum class MatchesSortBy { date };
enum class PlatformGamesStatus { initial, success, failure };

// Names of each enumeration and of its values, in declaration order.
template<class E>
struct EnumTraits;

#define TERVALIN_ENUM_TRAITS(Enum, ...)                                                                                \
    template<>                                                                                                         \
    struct EnumTraits<Enum> {                                                                                          \
        static constexpr const char *typeName = #Enum;                                                                 \
        static constexpr std::array valueNames{__VA_ARGS__};                                                           \
    };

TERVALIN_ENUM_TRAITS(MatchStatus, "waiting", "running", "finished", "cancelled")
TERVALIN_ENUM_TRAITS(ChatMessageStatus, "sent", "delivered", "read", "deleted")
TERVALIN_ENUM_TRAITS(ChatMessageType, "user", "group", "match")
TERVALIN_ENUM_TRAITS(SendState, "pending", "sent", "confirmed", "failed")
TERVALIN_ENUM_TRAITS(NotificationType, "system", "request", "matchInvitation")
TERVALIN_ENUM_TRAITS(FriendshipStatus, "alive", "broke")
TERVALIN_ENUM_TRAITS(ConnectionStatus, "none", "requestSent", "requestReceived", "partner", "blocked")
TERVALIN_ENUM_TRAITS(UserAvailability, "everyone", "partners", "no")
TERVALIN_ENUM_TRAITS(SubscriptionStatus, "free", "trial", "active", "expired")
TERVALIN_ENUM_TRAITS(PlatformId, "pc", "mobile", "playstation2", "playstation3", "playstation4", "playstation5",
                     "psVita", "psp", "ds", "threeDs", "wii", "wiiU", "switch1", "xboxOld", "xbox360", "xboxOne",
                     "xboxSeries")
TERVALIN_ENUM_TRAITS(ReportType, "spam", "childAbuse")
TERVALIN_ENUM_TRAITS(AttachmentType, "video", "image", "audio", "document", "poll")
TERVALIN_ENUM_TRAITS(NotificationConfigurationStatus, "enabled", "mute", "mentions")
TERVALIN_ENUM_TRAITS(NotificationConfigurationType, "chatMessage", "userChat", "userInvitations")
TERVALIN_ENUM_TRAITS(ConnectionRequestStatus, "pending", "accepted", "rejected")
TERVALIN_ENUM_TRAITS(BugReportType, "appBug", "other")
TERVALIN_ENUM_TRAITS(ReportStatus, "open", "unredReview", "rejected", "closed")
TERVALIN_ENUM_TRAITS(MatchesFilterType, "all", "created", "joined")
TERVALIN_ENUM_TRAITS(SortType, "desc")
TERVALIN_ENUM_TRAITS(MatchesSortBy, "date")
TERVALIN_ENUM_TRAITS(PlatformGamesStatus, "initial", "success", "failure")

#undef TERVALIN_ENUM_TRAITS

// Number of values of E.
template<class E>
constexpr int enumCount()
{
    return static_cast<int>(EnumTraits<E>::valueNames.size());
}

// Position of the value in its declaration order, from 0.
template<class E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// The value at `index`; an index outside the list throws ModelRangeError. The index is
// taken as stored or sent, on 64 bits, so that a large one cannot wrap into the list.
template<class E>
E enumAtIndex(qint64 index)
{
    if (index < 0 || index >= enumCount<E>()) {
        throw ModelRangeError(QStringLiteral("index %1 is out of range for %2 (0 to %3)")
                                  .arg(index)
                                  .arg(QLatin1String(EnumTraits<E>::typeName))
                                  .arg(enumCount<E>() - 1));
    }
    return static_cast<E>(index);
}

// The value's own name, e.g. "cancelled". An out-of-list value (a cast) gives "".
template<class E>
QString enumValueName(E value)
{
    const int index = enumIndex(value);
    if (index < 0 || index >= enumCount<E>())
        return QString();
    return QLatin1String(EnumTraits<E>::valueNames[static_cast<std::size_t>(index)]);
}

// The text form, e.g. "MatchStatus.cancelled". Nothing parses it back.
template<class E>
QString enumText(E value)
{
    return QLatin1String(EnumTraits<E>::typeName) + QLatin1Char('.') + enumValueName(value);
}

// The RAWG platform id a PlatformId carries; the backend uses it as its platform id too.
int rawgId(PlatformId platform);

// The first PlatformId, in declaration order, carrying the RAWG id `id`.
// Throws ModelStateError (no matching element) when none does.
PlatformId platformIdFromId(int id);

// 0 user, 1 group, 2 match; any other code throws ModelArgumentError
// "Invalid ChatMessageType integer value: <code>".
ChatMessageType chatMessageTypeFromInt(int code);

// The wire form of a match-list filter: "all", "created" or "joined".
QString enumName(MatchesFilterType type);
