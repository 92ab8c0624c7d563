/*
 * Names further code points of the icon font by casting them to AppIcon, so that they can be
 * passed wherever an AppIcon is taken, such as the SettingsHeader constructor. The values must
 * match the glyph positions in the font, and being inline constexpr they can be included from
 * several source files without duplicate definitions.
 */
#pragma once

#include "components/style/app_icons.h"

// Glyphs of the bundled icon font that only the settings pages use.
namespace settingsicons {
inline constexpr AppIcon settings = static_cast<AppIcon>(0xe8b8);
inline constexpr AppIcon gamepadOutline = static_cast<AppIcon>(0xe30f);
inline constexpr AppIcon microphoneOutline = static_cast<AppIcon>(0xe02a);
inline constexpr AppIcon feedbackOutline = static_cast<AppIcon>(0xe87f);
inline constexpr AppIcon arrowForward = static_cast<AppIcon>(0xe5e1);
inline constexpr AppIcon bugReport = static_cast<AppIcon>(0xe868);
inline constexpr AppIcon notes = static_cast<AppIcon>(0xe26c);
inline constexpr AppIcon lightbulbOutline = static_cast<AppIcon>(0xe90f);
inline constexpr AppIcon groupOutline = static_cast<AppIcon>(0xe7fc);
inline constexpr AppIcon doNotDisturb = static_cast<AppIcon>(0xe611);
inline constexpr AppIcon checkCircleOutline = static_cast<AppIcon>(0xe92d);
inline constexpr AppIcon errorOutline = static_cast<AppIcon>(0xe001);
inline constexpr AppIcon refresh = static_cast<AppIcon>(0xe5d5);
} // namespace settingsicons
