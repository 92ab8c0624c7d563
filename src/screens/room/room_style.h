/*
 * Compile-time colours, sizes and durations for the room's widgets, kept together so that a change
 * here reaches each place that uses the constant.
 */
#pragma once

#include <QRgb>

// The live room's own colours and sizes.
namespace roomstyle {

namespace colour {
// These are 0xAARRGGBB values: the leading FF makes them opaque, and without it QColor::fromRgba
// would give a fully transparent colour. The source picker's style sheet writes this blue out
// again as #448AFF and rgba(68, 138, 255), so a change here doesn't reach it.
inline constexpr QRgb accentBlue = 0xFF448AFF;
inline constexpr QRgb greenAccent = 0xFF69F0AE;
inline constexpr QRgb purpleAccent = 0xFFE040FB;
inline constexpr QRgb orangeAccent = 0xFFFFAB40;
inline constexpr QRgb redAccent = 0xFFFF5252;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb speaking = 0xFF1FD5F9;
// RoomPopupMenu draws a faint white border and 38% white unselected marks on this panel, so it has
// to stay dark for them to show.
inline constexpr QRgb menuPanel = 0xFF1A1A2E;
inline constexpr QRgb stage = 0xFF05000D;
} // namespace colour

namespace size {
inline constexpr int controlButton = 46;
inline constexpr int controlIcon = 20;
inline constexpr int deviceTapArea = 44;
inline constexpr int deviceArrowWidth = 44;
inline constexpr int deviceArrowHeight = 28;
inline constexpr int deviceArrowIcon = 16;
inline constexpr int deviceDividerHeight = 18;
inline constexpr int menuItemHeight = 48;
inline constexpr int menuOffset = 12;
inline constexpr int thumbnailWidth = 120;
inline constexpr int thumbnailHeight = 160;
inline constexpr int thumbnailRadius = 16;
inline constexpr int stageInset = 20;
inline constexpr int stageShade = 150;
inline constexpr int speakingFrame = 5;
inline constexpr int compactInfoBarBelow = 180;
inline constexpr int waveformBars = 5;
inline constexpr int waveformBarWidth = 8;
inline constexpr int waveformMinHeight = 8;
inline constexpr int waveformMaxHeight = 100;
inline constexpr int waveformPeriodMs = 500;
inline constexpr int sidebarOuterCircle = 42;
inline constexpr int sidebarInnerCircle = 32;
inline constexpr int joinIcon = 18;
} // namespace size

namespace duration {
inline constexpr int colourChangeMs = 200;
} // namespace duration

} // namespace roomstyle
