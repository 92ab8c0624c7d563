/*
 * Answers questions about a fixed set of gaming platforms from compile-time tables, with no state
 * that changes between calls. A single id is resolved through kLookup, while the family lists
 * carry their own assets and labels, so adding a platform takes a row in the table and an entry in
 * its family's list. The list functions build new descriptors on each call and mark those whose id
 * the caller selected. platformFamilyColor builds on them: it searches the lists for an id, then
 * takes the colour from platformFamilies by name.
 */
#include "models/platform_catalogue.h"

#include <array>

namespace {

// Holds pointers to string literals so that the table can be constexpr; platformInfoForRawgId
// converts them to QString when a row matches.
struct PlatformEntry {
    int id;
    const char *svgAsset;
    const char *name;
};

// The size must equal the number of rows. One row too few still compiles and leaves a last entry
// with id 0 and null strings, which a lookup of id 0 would match instead of reaching the fallback.
constexpr std::array<PlatformEntry, 17> kLookup{{
    {1, "assets/platforms/xbox_one.svg", "Xbox One"},
    {4, "assets/platforms/pc.svg", "PC"},
    {7, "assets/platforms/nintendo_switch.svg", "Nintendo Switch"},
    {8, "assets/platforms/nintendo_3ds.svg", "Nintendo 3DS"},
    {9, "assets/platforms/nintendo_ds.svg", "Nintendo DS"},
    {10, "assets/platforms/nintendo_wiiu.svg", "Nintendo WiiU"},
    {11, "assets/platforms/nintendo_wii.svg", "Nintendo Wii"},
    {14, "assets/platforms/xbox_360.svg", "Xbox 360"},
    {15, "assets/platforms/playstation_2.svg", "PlayStation 2"},
    {16, "assets/platforms/playstation_3.svg", "PlayStation 3"},
    {17, "assets/platforms/playstation_portable.svg", "PlayStation Portable"},
    {18, "assets/platforms/playstation_4.svg", "PlayStation 4"},
    {19, "assets/platforms/playstation_vita.svg", "PlayStation Vita"},
    {21, "assets/platforms/smartphone.svg", "Mobile"},
    {80, "assets/platforms/xbox.svg", "Xbox Classic"},
    {186, "assets/platforms/xbox_series.svg", "Xbox Series"},
    {187, "assets/platforms/playstation_5.svg", "PlayStation 5"},
}};

constexpr const char *kFallbackAsset = "assets/platforms/mobile.svg";

constexpr int kFamilyIconSize = 25;
constexpr int kPlatformIconSize = 20;
constexpr quint32 kWhite = 0xFFFFFFFF;

// These names are keys as well as labels: platformFamilyColor finds a family by comparing them
// with the names platformFamilies hands out, so both places must use the same constant.
constexpr const char *kPlayStation = "PlayStation";
constexpr const char *kXbox = "Xbox";
constexpr const char *kPcGaming = "PC Gaming";
constexpr const char *kNintendo = "Nintendo";
constexpr const char *kMobile = "Mobile";

constexpr quint32 kPlayStationColor = 0xFF2196F3;

PlatformDescriptor platformEntry(int id, const char *svgAsset, const char *name, int iconSize,
                                 const QList<int> &selectedIds)
{
    // The braces fill the members in declaration order, so reordering PlatformDescriptor means
    // reordering this list and the one in platformFamilies. An empty selectedIds leaves the entry
    // unselected.
    return PlatformDescriptor{id,       QLatin1String(svgAsset), selectedIds.contains(id),
                              iconSize, QLatin1String(name),     kWhite};
}

} // namespace

PlatformDescriptor PlatformDescriptor::selectedCopy() const
{
    PlatformDescriptor copy = *this;
    copy.selected = true;
    return copy;
}

PlatformInfo platformInfoForRawgId(int id)
{
    // A linear scan in which the first match wins, so a second row with the same id would never be
    // found.
    for (const PlatformEntry &entry : kLookup) {
        if (entry.id == id)
            return PlatformInfo{QLatin1String(entry.svgAsset), QLatin1String(entry.name)};
    }
    return PlatformInfo{QLatin1String(kFallbackAsset), QLatin1String(kOtherPlatformName)};
}

QList<PlatformDescriptor> platformFamilies()
{
    const auto family = [](int id, const char *svgAsset, const char *name, quint32 color) {
        return PlatformDescriptor{id, QLatin1String(svgAsset), false, kFamilyIconSize, QLatin1String(name), color};
    };
    // These ids form a numbering of their own and can collide with platform ids: 1 is Nintendo
    // here, but Xbox One in xboxPlatforms.
    return {
        family(2, "assets/platforms/playstation.svg", kPlayStation, kPlayStationColor),
        family(3, "assets/platforms/xbox.svg", kXbox, 0xFF4CAF50),
        family(4, "assets/platforms/pc.svg", kPcGaming, 0xFF9C27B0),
        family(1, "assets/platforms/nintendo_2.svg", kNintendo, 0xFFED1C24),
        family(21, "assets/platforms/smartphone.svg", kMobile, 0xFF9E9E9E),
    };
}

QList<PlatformDescriptor> playStationPlatforms(const QList<int> &selectedIds)
{
    return {
        platformEntry(187, "assets/platforms/playstation_5.svg", "PS5", kPlatformIconSize, selectedIds),
        platformEntry(18, "assets/platforms/playstation_4.svg", "PS4", kPlatformIconSize, selectedIds),
        platformEntry(16, "assets/platforms/playstation_3.svg", "PS3", kPlatformIconSize, selectedIds),
        platformEntry(15, "assets/platforms/playstation_2.svg", "PS2", kPlatformIconSize, selectedIds),
        platformEntry(19, "assets/platforms/playstation_vita.svg", "PS Vita", kPlatformIconSize, selectedIds),
        platformEntry(17, "assets/platforms/playstation_portable.svg", "PSP", kPlatformIconSize, selectedIds),
    };
}

QList<PlatformDescriptor> xboxPlatforms(const QList<int> &selectedIds)
{
    return {
        platformEntry(186, "assets/platforms/xbox_series.svg", "Series X/S", kPlatformIconSize, selectedIds),
        platformEntry(1, "assets/platforms/xbox_one.svg", "Xbox One", kPlatformIconSize, selectedIds),
        platformEntry(14, "assets/platforms/xbox_360.svg", "Xbox 360", kPlatformIconSize, selectedIds),
    };
}

QList<PlatformDescriptor> pcPlatforms(const QList<int> &selectedIds)
{
    return {platformEntry(4, "assets/platforms/pc.svg", "PC", kPlatformIconSize, selectedIds)};
}

QList<PlatformDescriptor> nintendoPlatforms(const QList<int> &selectedIds)
{
    return {
        platformEntry(7, "assets/platforms/nintendo_switch.svg", "Switch", kPlatformIconSize, selectedIds),
        platformEntry(10, "assets/platforms/nintendo_wiiu.svg", "Wii U", kPlatformIconSize, selectedIds),
        platformEntry(11, "assets/platforms/nintendo_wii.svg", "Wii", kPlatformIconSize, selectedIds),
        platformEntry(8, "assets/platforms/nintendo_3ds.svg", "3DS", kPlatformIconSize, selectedIds),
        platformEntry(9, "assets/platforms/nintendo_ds.svg", "DS", kPlatformIconSize, selectedIds),
    };
}

QList<PlatformDescriptor> mobilePlatforms(const QList<int> &selectedIds)
{
    // The two 21s are unrelated: the first is the platform id, the second the icon size, used here
    // in place of kPlatformIconSize.
    return {platformEntry(21, "assets/platforms/smartphone.svg", "Mobile", 21, selectedIds)};
}

// For id 1, the PlayStation and Nintendo lists have no match, the Xbox list does, and the family
// named "Xbox" gives 0xFF4CAF50. A lookup by family id would have given Nintendo's colour.
quint32 platformFamilyColor(int id)
{
    using Builder = QList<PlatformDescriptor> (*)(const QList<int> &);
    struct Candidate {
        const char *familyName;
        Builder platforms;
    };
    // Membership decides the family, tested in this order; family ids play no part.
    const std::array<Candidate, 5> candidates{{
        {kPlayStation, playStationPlatforms},
        {kNintendo, nintendoPlatforms},
        {kXbox, xboxPlatforms},
        {kPcGaming, pcPlatforms},
        {kMobile, mobilePlatforms},
    }};
    const QList<PlatformDescriptor> families = platformFamilies();
    for (const Candidate &candidate : candidates) {
        bool member = false;
        // Only the ids matter here, so the lists are built with an empty selection.
        for (const PlatformDescriptor &platform : candidate.platforms({}))
            member = member || platform.id == id;
        if (!member)
            continue;
        for (const PlatformDescriptor &family : families) {
            if (family.name == QLatin1String(candidate.familyName))
                return family.color;
        }
    }
    return kPlayStationColor;
}
