#pragma once

#include "components/style/app_icons.h"

// Glyphs of the icon font that only the people and notifications screens use.
namespace peopleicons {
inline constexpr AppIcon notificationsActive = AppIcon(0xe7f7);
inline constexpr AppIcon notificationsNone = AppIcon(0xe7f5);
inline constexpr AppIcon personAdd = AppIcon(0xe7fe);
inline constexpr AppIcon pending = AppIcon(0xef64);
inline constexpr AppIcon moreVert = AppIcon(0xe5d4);
inline constexpr AppIcon deleteIcon = AppIcon(0xe872);
inline constexpr AppIcon flag = AppIcon(0xe153);
inline constexpr AppIcon report = AppIcon(0xe160);
inline constexpr AppIcon description = AppIcon(0xe873);
inline constexpr AppIcon image = AppIcon(0xe3f4);
inline constexpr AppIcon attachFile = AppIcon(0xe226);
} // namespace peopleicons
