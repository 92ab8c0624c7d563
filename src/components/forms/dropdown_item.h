#pragma once

#include "components/style/app_icons.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

// One choice of a drop-down: its value and what the user sees of it.
struct DropdownItem {
    QVariant value;
    QString text;
    std::optional<AppIcon> icon;
    // The icon's tint; none: white.
    std::optional<QColor> iconColour;
};
