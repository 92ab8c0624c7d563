#pragma once

// Temporary stand-in, following the models contract, until the models layer lands.
// Only the enums the store keeps are here.

#include "models/model_error.h"

#include <QString>

#include <array>
#include <string_view>

enum class MatchStatus { waiting, running, finished, cancelled };
enum class ChatMessageStatus { sent, delivered, read, deleted };
enum class ChatMessageType { user, group, match };
enum class NotificationType { system, request, matchInvitation };
enum class FriendshipStatus { alive, broke };
enum class SubscriptionStatus { free, trial, active, expired };
enum class AttachmentType { video, image, audio, document, poll };
enum class NotificationConfigurationStatus { enabled, mute, mentions };
enum class NotificationConfigurationType { chatMessage, userChat, userInvitations };
enum class PlatformId {
    pc, mobile, playstation2, playstation3, playstation4, playstation5, psVita, psp, ds, threeDs,
    wii, wiiU, switch1, xboxOld, xbox360, xboxOne, xboxSeries
};

namespace stub_detail {
template<class E> struct Names;
template<> struct Names<MatchStatus> { static constexpr std::string_view type = "MatchStatus"; static constexpr std::array<std::string_view, 4> values{"waiting", "running", "finished", "cancelled"}; };
template<> struct Names<ChatMessageStatus> { static constexpr std::string_view type = "ChatMessageStatus"; static constexpr std::array<std::string_view, 4> values{"sent", "delivered", "read", "deleted"}; };
template<> struct Names<ChatMessageType> { static constexpr std::string_view type = "ChatMessageType"; static constexpr std::array<std::string_view, 3> values{"user", "group", "match"}; };
template<> struct Names<NotificationType> { static constexpr std::string_view type = "NotificationType"; static constexpr std::array<std::string_view, 3> values{"system", "request", "matchInvitation"}; };
template<> struct Names<FriendshipStatus> { static constexpr std::string_view type = "FriendshipStatus"; static constexpr std::array<std::string_view, 2> values{"alive", "broke"}; };
template<> struct Names<SubscriptionStatus> { static constexpr std::string_view type = "SubscriptionStatus"; static constexpr std::array<std::string_view, 4> values{"free", "trial", "active", "expired"}; };
template<> struct Names<AttachmentType> { static constexpr std::string_view type = "AttachmentType"; static constexpr std::array<std::string_view, 5> values{"video", "image", "audio", "document", "poll"}; };
template<> struct Names<NotificationConfigurationStatus> { static constexpr std::string_view type = "NotificationConfigurationStatus"; static constexpr std::array<std::string_view, 3> values{"enabled", "mute", "mentions"}; };
template<> struct Names<NotificationConfigurationType> { static constexpr std::string_view type = "NotificationConfigurationType"; static constexpr std::array<std::string_view, 3> values{"chatMessage", "userChat", "userInvitations"}; };
template<> struct Names<PlatformId> { static constexpr std::string_view type = "PlatformId"; static constexpr std::array<std::string_view, 17> values{"pc", "mobile", "playstation2", "playstation3", "playstation4", "playstation5", "psVita", "psp", "ds", "threeDs", "wii", "wiiU", "switch1", "xboxOld", "xbox360", "xboxOne", "xboxSeries"}; };
} // namespace stub_detail

template<class E>
int enumIndex(E value)
{
    return static_cast<int>(value);
}

template<class E>
E enumAtIndex(int index)
{
    if (index < 0 || index >= int(stub_detail::Names<E>::values.size()))
        throw ModelRangeError("index out of range");
    return static_cast<E>(index);
}

template<class E>
QString enumText(E value)
{
    const auto name = stub_detail::Names<E>::values[std::size_t(enumIndex(value))];
    return QString::fromLatin1(stub_detail::Names<E>::type.data(), qsizetype(stub_detail::Names<E>::type.size()))
        + QLatin1Char('.') + QString::fromLatin1(name.data(), qsizetype(name.size()));
}

int rawgId(PlatformId platform);
PlatformId platformIdFromId(int id);
