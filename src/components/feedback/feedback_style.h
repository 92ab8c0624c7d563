/*
 * Gathers the compile-time colours, sizes and times that dialogs and toasts are drawn and laid out
 * with. Values that alias a style token follow it when it changes, while the plain numbers are set
 * here alone. Colours are QRgb with the alpha in the top byte, so painting code converts them with
 * QColor::fromRgba to keep the transparency.
 */
#pragma once

#include "components/style/app_style.h"

#include <QRgb>

#include <chrono>

// The look of dialogs and toasts, from the style tokens.
namespace feedbackstyle {

inline constexpr QRgb dialogBackground = style::colour::dialogBackground;
// Alpha 0x8A is 138 of 255, so the black layer is about 54 % opaque.
inline constexpr QRgb barrier = 0x8A000000; // the page behind a dialog, dimmed
inline constexpr QRgb errorBorder = style::colour::red;
inline constexpr QRgb errorIcon = style::colour::yellow;
inline constexpr QRgb successBorder = style::colour::lightBlue;
inline constexpr QRgb successIcon = style::colour::green;
inline constexpr QRgb text = style::colour::white;
inline constexpr QRgb dialogNeutralBorder = style::colour::cardBorder;
inline constexpr QRgb dialogButtonText = style::scheme::primary;
inline constexpr qreal dialogRadius = style::radius::card;
inline constexpr qreal dialogBorderWidth = 2;
inline constexpr int dialogPadding = style::spacing::xxl;
// Holds only while the window has room for it: ModalBarrier::placeCard() lowers it in narrow
// windows.
inline constexpr int dialogMinWidth = 280;
inline constexpr int dialogMaxWidth = 560;
inline constexpr int dialogIconSize = 32;
inline constexpr int dialogTitlePixelSize = 22;

inline constexpr QRgb toastError = style::colour::red;
inline constexpr QRgb toastSuccess = style::colour::green;
inline constexpr QRgb toastDefault = style::colour::blue;
inline constexpr qreal toastRadius = style::radius::menu;
inline constexpr int toastWidth = 360;
inline constexpr int toastMargin = style::spacing::l;
inline constexpr int toastSpacing = style::spacing::s;
inline constexpr int toastPadding = 14;
inline constexpr int toastIconSize = 22;
inline constexpr int toastTitlePixelSize = style::fontSize::field;
inline constexpr int maxVisibleToasts = 5;
inline constexpr std::chrono::milliseconds defaultToastDuration{4000};

} // namespace feedbackstyle
