#include "models/enums.h"

// Temporary stand-in until the models layer lands.

namespace {
constexpr std::array<int, 17> kRawgIds{4, 21, 15, 16, 18, 187, 19, 17, 9, 8, 11, 10, 7, 80, 14, 1, 186};
}

int rawgId(PlatformId platform)
{
    return kRawgIds[std::size_t(enumIndex(platform))];
}

PlatformId platformIdFromId(int id)
{
    for (std::size_t i = 0; i < kRawgIds.size(); ++i) {
        if (kRawgIds[i] == id)
            return static_cast<PlatformId>(i);
    }
    throw ModelStateError("No element");
}
