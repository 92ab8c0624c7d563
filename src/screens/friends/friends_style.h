#pragma once

#include <QRgb>

#include <chrono>

// The friends page's own look.
namespace friendsstyle {

namespace colour {
inline constexpr QRgb card = 0xFF1A1A2E; // its opacity changes with the hover
inline constexpr QRgb cyan = 0xFF00FFFF;
inline constexpr QRgb username = 0xB3FFFFFF; // white at 70 %
} // namespace colour

namespace size {
inline constexpr int maxCellWidth = 250;
inline constexpr qreal cellAspect = 0.85; // width over height
inline constexpr int gap = 16;
inline constexpr int cardPadding = 16;
inline constexpr int cardRadius = 16;
inline constexpr int avatarRadius = 36;
inline constexpr int nameFont = 18;
inline constexpr int usernameFont = 14;
inline constexpr int progress = 20;
inline constexpr qreal progressStroke = 2;
inline constexpr int titleFont = 30;
inline constexpr int headerBalance = 48;
inline constexpr int entranceSlide = 100;
} // namespace size

namespace duration {
inline constexpr std::chrono::milliseconds hover{200};
inline constexpr std::chrono::milliseconds entrance{300};
inline constexpr std::chrono::milliseconds entranceDelay{100};
inline constexpr qreal entranceFadePart = 0.65; // the fade takes the first 65 % of the entrance
} // namespace duration

} // namespace friendsstyle
