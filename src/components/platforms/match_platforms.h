#pragma once

#include "models/platform_catalogue.h"

#include <QList>
#include <QRgb>

// The tint that marks a platform's family on chips, badges and match cards; white for an id
// of no family (80, the first Xbox, included).
QRgb platformTint(int rawgId);

// The 16 platforms a new match can be made on, in the picker's order, each with its mark,
// icon size 20 and colour white.
QList<PlatformDescriptor> platformCatalogue();

// The catalogue's entry of that RAWG id; none for an id the catalogue does not hold.
std::optional<PlatformDescriptor> catalogueEntry(int rawgId);
