/*
 * Translates between enumeration values and their outside codes: platform ids in both directions
 * through one table, chat message types from an integer, and filter names.
 */
#include "models/enums.h"

namespace {

// RAWG ids in PlatformId declaration order.
constexpr std::array<int, enumCount<PlatformId>()> kRawgIds{
    4, 21, 15, 16, 18, 187, 19, 17, 9, 8, 11, 10, 7, 80, 14, 1, 186,
};

} // namespace

int rawgId(PlatformId platform)
{
    // A value cast from outside the list makes at() throw std::out_of_range.
    return kRawgIds.at(static_cast<std::size_t>(enumIndex(platform)));
}

PlatformId platformIdFromId(int id)
{
    // The table position is the enumeration value: id 187 is found at index 5, playstation5.
    for (int index = 0; index < enumCount<PlatformId>(); ++index) {
        if (kRawgIds[static_cast<std::size_t>(index)] == id)
            return static_cast<PlatformId>(index);
    }
    throw ModelStateError(QStringLiteral("no matching element: no PlatformId has the id %1").arg(id));
}

ChatMessageType chatMessageTypeFromInt(int code)
{
    switch (code) {
    case 0: return ChatMessageType::user;
    case 1: return ChatMessageType::group;
    case 2: return ChatMessageType::match;
    default: throw ModelArgumentError(QStringLiteral("Invalid ChatMessageType integer value: %1").arg(code));
    }
}

QString enumName(MatchesFilterType type)
{
    return enumValueName(type);
}
