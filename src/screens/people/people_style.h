#pragma once

#include "components/style/app_style.h"

// Style values of the profile page, the connection actions and their dialogs, the report
// dialog and the user search.
namespace peoplestyle {

namespace colour {
inline constexpr QRgb sendRequest = style::colour::lightBlue;
inline constexpr QRgb requestSent = style::colour::green;
inline constexpr QRgb respond = 0xFF009688; // teal
inline constexpr QRgb openChat = 0xFF009688;
inline constexpr QRgb reject = style::colour::red;
inline constexpr QRgb accept = style::colour::green;
inline constexpr QRgb username = style::colour::grey;
inline constexpr QRgb subtitle = 0x8AFFFFFF; // white at 54 %
inline constexpr QRgb reportFlag = style::colour::red;
inline constexpr QRgb reportBarrier = 0x61000000; // black at 38 %
} // namespace colour

namespace size {
inline constexpr int profileAvatarRadius = 50;
inline constexpr int dialogAvatarRadius = 40;
inline constexpr int rowAvatarRadius = 20;
inline constexpr int nameFont = 22;
inline constexpr int dialogTitleFont = 20;
inline constexpr int reportMaxWidth = 500;
inline constexpr int reportMaxHeight = 600;
inline constexpr int reportInset = 20;
inline constexpr int reportDescriptionMax = 100;
inline constexpr int previewHeight = 96;
inline constexpr int searchRowHeight = 64;
inline constexpr int searchColumn = 640;
} // namespace size

} // namespace peoplestyle
