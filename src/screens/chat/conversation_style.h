#pragma once

#include "components/style/app_icons.h"

#include <QRgb>

// The conversation list's and the chat page's own look.
namespace conversationstyle {

namespace colour {
inline constexpr QRgb cyan = 0xFF00FFFF;
inline constexpr QRgb avatarFill = 0xFF424242; // grey 66
inline constexpr QRgb readRing = 0xFF424242;
inline constexpr QRgb unreadRing = 0x8000FFFF; // cyan at 50 %
inline constexpr QRgb secondary = 0xFFBDBDBD; // grey 189
inline constexpr QRgb unreadCard = 0x66000000; // black at 40 %
inline constexpr QRgb unreadOutline = 0x4D00FFFF; // cyan at 30 %
inline constexpr QRgb unreadGlow = 0x2600FFFF; // cyan at 15 %
inline constexpr QRgb unreadShade = 0x80000000; // black at 50 %
inline constexpr QRgb readCard = 0x4D000000; // black at 30 %
inline constexpr QRgb readOutline = 0x80424242; // grey 66 at 50 %
inline constexpr QRgb sidePanel = 0x33000000; // black at 20 %
inline constexpr QRgb sideLine = 0x0DFFFFFF; // white at 5 %
inline constexpr QRgb sayHi = 0x8AFFFFFF; // white at 54 %
inline constexpr QRgb addFriend = 0xFF448AFF; // accent blue
inline constexpr QRgb headerBar = 0x73000000; // black at 45 %
} // namespace colour

namespace size {
inline constexpr int sidePanel = 320;
inline constexpr int avatarRadius = 22;
inline constexpr int cardMarginX = 12;
inline constexpr int cardMarginY = 4;
inline constexpr int cardPadding = 10;
inline constexpr int cardRadius = 15;
inline constexpr int dot = 6;
inline constexpr int dotGap = 8;
inline constexpr int nameFont = 17;
inline constexpr int messageFont = 14;
inline constexpr int messageIndent = 14;
inline constexpr int timeFont = 12;
inline constexpr int statusIcon = 16;
inline constexpr int titleFont = 32;
inline constexpr int sayHiFont = 18;
inline constexpr int addFriendButton = 60;
inline constexpr int addFriendIcon = 28;
inline constexpr int headerAvatarRadius = 30;
} // namespace size

// Glyphs of the bundled icon font the chat page alone uses.
inline constexpr AppIcon personAddIcon = AppIcon(0xe7fe);
inline constexpr AppIcon doneIcon = AppIcon(0xe876);
inline constexpr AppIcon doneAllIcon = AppIcon(0xe877);

} // namespace conversationstyle
