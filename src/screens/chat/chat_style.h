#pragma once

#include "components/style/app_icons.h"

#include <QRgb>

// The chat's own look: bubbles, separators, ticks, links and mentions.
namespace chatstyle {

inline constexpr QRgb ownOutline = 0x802196F3; // blue at 50 %
inline constexpr QRgb receivedOutline = 0x33FFFFFF; // white at 20 %
inline constexpr QRgb link = 0xFFA991FF; // lavender
inline constexpr QRgb matchMention = 0xFF69F0AE; // green accent
inline constexpr QRgb inputMention = 0xFFFFC107; // amber
inline constexpr QRgb senderName = 0xFF448AFF; // accent blue
inline constexpr QRgb readTick = 0xFF2196F3;
inline constexpr QRgb failureText = 0xFFFFB4AB; // the theme's error colour
inline constexpr QRgb icon = 0xFFFFFFFF;
inline constexpr QRgb time = 0x99FFFFFF; // white at 60 %
inline constexpr QRgb text = 0xFFFFFFFF;
inline constexpr QRgb separatorFill = 0x73000000; // black at 45 %
inline constexpr QRgb separatorText = 0xB3FFFFFF; // white at 70 %
inline constexpr QRgb panel = 0x61000000; // black at 38 %
inline constexpr QRgb menuFill = 0xFF1E1E2E;
inline constexpr QRgb ownMenuOutline = 0x4D2196F3; // blue at 30 %
inline constexpr QRgb otherMenuOutline = 0x26FFFFFF; // white at 15 %
inline constexpr QRgb fieldFill = 0x1FFFFFFF; // white at alpha 12
inline constexpr QRgb hint = 0xB3FFFFFF;
inline constexpr QRgb sendActiveIcon = 0xFF448AFF;
inline constexpr QRgb sendActiveFill = 0x1A2196F3;
inline constexpr QRgb sendIdleIcon = 0x4DFFFFFF;
inline constexpr QRgb sendIdleFill = 0x08FFFFFF;
inline constexpr QRgb popupFill = 0x42000000; // black at 26 %

// Glyphs of the bundled icon font the chat alone uses.
inline constexpr AppIcon scheduleIcon = AppIcon(0xe8b5);
inline constexpr AppIcon doneAllIcon = AppIcon(0xe877);
inline constexpr AppIcon sendIcon = AppIcon(0xe163);

inline constexpr int bubbleRadius = 15;
inline constexpr int bubblePadding = 10;
inline constexpr int sideMargin = 10;
inline constexpr int groupGap = 10;
inline constexpr int innerGap = 2;
inline constexpr int collapsedLines = 6;
inline constexpr int statusIcon = 12;
inline constexpr int avatar = 28;
inline constexpr int separatorMargin = 16;
inline constexpr int textFont = 14;
inline constexpr int smallFont = 12;

} // namespace chatstyle
