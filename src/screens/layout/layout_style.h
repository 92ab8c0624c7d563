#pragma once

#include "components/style/app_style.h"

#include <chrono>

// Style values of the signed-in frame: the side bar, the top bar and the
// error page.
namespace layoutstyle {

namespace colour {
inline constexpr QRgb availablePartners = 0xFF448AFF;
inline constexpr QRgb roomAccent = 0xFF69F0AE;
inline constexpr QRgb lanAccent = 0xFF7C4DFF;
inline constexpr QRgb lanBusy = 0xFFFFAB40;
inline constexpr QRgb avatarLoading = 0xFFE0E0E0;
inline constexpr QRgb topBarBorder = 0x1FFFFFFF;
inline constexpr QRgb backBox = 0x33FFFFFF;
inline constexpr QRgb detailsBox = 0x14FFFFFF;
inline constexpr QRgb shadow = 0x8A000000; // black at 54 %
} // namespace colour

namespace size {
inline constexpr int sideBarCollapsed = 80;
inline constexpr int sideBarExpanded = 250;
inline constexpr int sideBarLabelThreshold = 160; // wider than this shows labels
inline constexpr int shadowOffset = 2;
inline constexpr int shadowBlur = 10;
inline constexpr int topBarHeight = 70;
inline constexpr int contentPadding = 16;
inline constexpr int avatar = 44;
inline constexpr int navIcon = 24;
inline constexpr int badgeFont = 11;
inline constexpr int bellGap = 50;
inline constexpr int bellIcon = 28;
inline constexpr int backBox = 30;
inline constexpr int slotBadge = 42;
inline constexpr int slotBadgeInner = 32;
inline constexpr int errorIcon = 120;
inline constexpr int errorColumn = 560;
inline constexpr int detailsHeight = 200;
} // namespace size

namespace duration {
inline constexpr std::chrono::milliseconds sideBar{200};
} // namespace duration

} // namespace layoutstyle
