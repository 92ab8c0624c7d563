#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The client's fixed knowledge of gaming platforms, keyed by RAWG platform id.
// Colours are 32-bit ARGB values (the same layout as QRgb), so this layer
// needs no QtGui.

// The icon and display name of one RAWG platform id.
struct PlatformInfo {
    QString svgAsset;
    QString name;
};

// One entry of a catalogue list: a platform family or a platform of a family.
struct PlatformDescriptor {
    int id = 0; // a platform's RAWG id, or a family's own id (families are found by name)
    QString svgAsset;
    bool selected = false;
    int iconSize = 0; // percent of the width of the chip that shows the icon
    QString name;
    quint32 color = 0xFFFFFFFF; // ARGB; a family's brand colour, white for platforms

    // A copy with `selected` set and every other member unchanged.
    PlatformDescriptor selectedCopy() const;
};

// Name given by platformInfoForRawgId to an id outside its table.
inline constexpr const char *kOtherPlatformName = "Other";

// Never fails: an id outside the table gets the generic icon and kOtherPlatformName.
PlatformInfo platformInfoForRawgId(int id);

// The five families in chooser order: PlayStation, Xbox, PC Gaming, Nintendo, Mobile.
QList<PlatformDescriptor> platformFamilies();

// Each family's pickable platforms; an entry is selected when its id is in selectedIds.
QList<PlatformDescriptor> playStationPlatforms(const QList<int> &selectedIds);
QList<PlatformDescriptor> xboxPlatforms(const QList<int> &selectedIds);
QList<PlatformDescriptor> pcPlatforms(const QList<int> &selectedIds);
QList<PlatformDescriptor> nintendoPlatforms(const QList<int> &selectedIds);
QList<PlatformDescriptor> mobilePlatforms(const QList<int> &selectedIds);

// The brand colour of the family whose platform list holds `id`; PlayStation's
// colour when no list does.
quint32 platformFamilyColor(int id);
