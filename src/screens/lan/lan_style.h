#pragma once

#include <QRgb>

// The LAN's own colours.
namespace lanstyle::colour {
inline constexpr QRgb connected = 0xFF69F0AE;
inline constexpr QRgb inUse = 0xFF9E9E9E;
inline constexpr QRgb idle = 0xFFB388FF; // light purple: every other panel status
inline constexpr QRgb busy = 0xFFFFAB40; // the side bar while busy
inline constexpr QRgb danger = 0xFFFF5252;
inline constexpr QRgb accent = 0xFF7C4DFF;
} // namespace lanstyle::colour
