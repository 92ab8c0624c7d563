#pragma once

#include "components/style/app_style.h"

// Style values of the match page and its details dialog.
namespace matchstyle {

namespace colour {
inline constexpr QRgb headerBox = 0x05FFFFFF; // white at 2 %
inline constexpr QRgb rule = 0x0DFFFFFF; // white at 5 %
inline constexpr QRgb gameName = 0x80FFFFFF; // white at 50 %
inline constexpr QRgb panelBox = 0x33000000; // black at 20 %
inline constexpr QRgb description = 0xB3FFFFFF; // white at 70 %
inline constexpr QRgb share = style::colour::blue;
inline constexpr QRgb block = style::colour::red;
inline constexpr QRgb unblock = style::colour::green;
inline constexpr QRgb pictureStart = 0xFF3A0CA3;
inline constexpr QRgb pictureEnd = 0xFF120628;
inline constexpr QRgb dialogBox = 0xF0120628;
inline constexpr QRgb dialogBackdrop = 0x66000000;
} // namespace colour

namespace size {
inline constexpr int gamePanel = 280;
inline constexpr int picture = 160;
inline constexpr qreal pictureRadius = 12;
inline constexpr int headerSide = 24;
inline constexpr int headerTopBottom = 20;
inline constexpr int titleFont = 22;
inline constexpr qreal titleSpacing = 0.3;
inline constexpr int panelTitleFont = 16;
inline constexpr qreal descriptionLineHeight = 1.5;
inline constexpr int headerIcon = 24;
inline constexpr int dialogHeight = 700;
inline constexpr int ownerDialogWidth = 500;
inline constexpr int visitorDialogWidth = 800;
inline constexpr int sideBySide = 500; // members beside the details when wider than this
inline constexpr int dialogRadius = 20;
inline constexpr qreal backdropBlur = 8;
inline constexpr int memberAvatar = 40;
inline constexpr int ownerAvatar = 48;
inline constexpr int detailsLines = 5;
inline constexpr int titleLimit = 20;
inline constexpr int descriptionLimit = 100;
inline constexpr int editDays = 365;
} // namespace size

} // namespace matchstyle
