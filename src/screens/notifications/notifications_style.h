#pragma once

#include "components/style/app_style.h"

#include <chrono>

// Style values of the notifications bell, its drop-down, the tiles and the page.
namespace notificationsstyle {

namespace colour {
inline constexpr QRgb bellIdle = 0x8AFFFFFF; // the outline bell, dimmed
inline constexpr QRgb accent = 0xFFFFC107; // the ringing bell
inline constexpr QRgb count = 0xFF000000; // the number on the ringing bell
inline constexpr QRgb bellBox = 0x1FFFFFFF;
inline constexpr QRgb bellBoxFocus = style::colour::blue;
inline constexpr QRgb panel = 0xFF16092E;
inline constexpr QRgb panelBorder = 0x33FFFFFF;
inline constexpr QRgb divider = 0x1FFFFFFF;
inline constexpr QRgb tile = style::colour::cardBackground;
inline constexpr QRgb tileHover = 0xFF1C0D3A;
inline constexpr QRgb tileBorder = style::colour::cardBorder;
inline constexpr QRgb tileSelected = style::colour::blue;
inline constexpr QRgb subtitle = 0x8AFFFFFF; // white at 54 %
inline constexpr QRgb swipeBackground = style::colour::red;
inline constexpr QRgb avatarBackground = 0x33FFFFFF;
} // namespace colour

namespace size {
inline constexpr int bellBox = 44;
inline constexpr int bellGlyph = 28;
inline constexpr int countFont = 11;
inline constexpr int panelWidth = 400;
inline constexpr int panelMaxHeight = 600;
inline constexpr int panelListMin = 200;
inline constexpr int stateBox = 200; // loading, empty and error boxes
inline constexpr int tileHeight = 72;
inline constexpr int tileGap = 8;
inline constexpr int tileAvatar = 40;
inline constexpr int tileIcon = 22;
inline constexpr int tilePadding = 12;
inline constexpr qreal tileRadius = 14;
inline constexpr int titleFont = 14;
inline constexpr int subtitleFont = 12;
inline constexpr int headerFont = 16;
// How far an invitation tile must be dragged to go, as a share of its width.
inline constexpr qreal swipeThreshold = 0.4;
inline constexpr int swipeStart = 8; // pixels before a press becomes a drag
} // namespace size

namespace duration {
inline constexpr std::chrono::milliseconds slide{200}; // a swiped tile out to the end
inline constexpr std::chrono::milliseconds collapse{300}; // then its gap closes
} // namespace duration

} // namespace notificationsstyle
