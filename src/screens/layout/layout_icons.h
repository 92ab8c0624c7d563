#pragma once

#include "components/style/app_icons.h"

// Glyphs of the bundled icon font that only the signed-in frame uses, named
// after the font's own names.
namespace layouticon {
inline constexpr AppIcon home = AppIcon(0xe88a);
inline constexpr AppIcon bolt = AppIcon(0xea0b);
inline constexpr AppIcon sportsEsports = AppIcon(0xea28);
inline constexpr AppIcon chatBubble = AppIcon(0xe0ca);
inline constexpr AppIcon chatBubbleOutline = AppIcon(0xe0cb);
inline constexpr AppIcon settings = AppIcon(0xe8b8);
inline constexpr AppIcon powerSettings = AppIcon(0xe8ac);
inline constexpr AppIcon arrowBackIos = AppIcon(0xe5e0);
inline constexpr AppIcon checkCircle = AppIcon(0xe86c);
inline constexpr AppIcon group = AppIcon(0xe7ef);
inline constexpr AppIcon doNotDisturb = AppIcon(0xe644);
inline constexpr AppIcon notifications = AppIcon(0xe7f4);
inline constexpr AppIcon videocam = AppIcon(0xe04b);
inline constexpr AppIcon lan = AppIcon(0xeb2f);
inline constexpr AppIcon videogameAssetOff = AppIcon(0xe500);
inline constexpr AppIcon expandMore = AppIcon(0xe5cf);
// Draws nothing: for items that paint their icon themselves.
inline constexpr AppIcon none = AppIcon(0x0020);
} // namespace layouticon
