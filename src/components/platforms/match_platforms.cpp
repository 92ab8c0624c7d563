/*
 * Answers which platforms a match can be made on and which tint belongs to an id, from two
 * constant tables searched from top to bottom. The catalogue lookups turn a row into a fresh
 * descriptor by way of one shared helper, so a single entry and the full list agree in every
 * field. The tint table is separate and keyed by the same ids, and nothing here changes after
 * start-up.
 */
#include "components/platforms/match_platforms.h"

#include <array>

namespace {

// Six slots fit the largest family; shorter ones are padded with 0, which platformTint must not
// match.
struct TintedFamily {
    std::array<int, 6> ids;
    QRgb tint;
};

// clang-format off
constexpr std::array<TintedFamily, 5> kTints{{
    {{15, 16, 17, 18, 19, 187}, 0xFF3887FF}, // PlayStation
    {{1, 14, 186, 0, 0, 0},     0xFF30FF83}, // Xbox
    {{7, 8, 9, 10, 11, 0},      0xFFFF2D88}, // Nintendo
    {{4, 0, 0, 0, 0, 0},        0xFF40FFFF}, // PC
    {{21, 0, 0, 0, 0, 0},       0xFFFFFF34}, // Mobile
}};

struct CatalogueEntry {
    int id;
    const char *svg;
};

// Row order is the order platformCatalogue() returns, so moving a row moves that platform for
// callers.
constexpr std::array<CatalogueEntry, 16> kCatalogue{{
    {17, "assets/platforms/playstation_portable.svg"},
    {15, "assets/platforms/playstation_2.svg"},
    {16, "assets/platforms/playstation_3.svg"},
    {18, "assets/platforms/playstation_4.svg"},
    {187, "assets/platforms/playstation_5.svg"},
    {19, "assets/platforms/playstation_vita.svg"},
    {9, "assets/platforms/nintendo_ds.svg"},
    {8, "assets/platforms/nintendo_3ds.svg"},
    {11, "assets/platforms/nintendo_wii.svg"},
    {10, "assets/platforms/nintendo_wiiu.svg"},
    {7, "assets/platforms/nintendo_switch.svg"},
    {14, "assets/platforms/xbox_360.svg"},
    {1, "assets/platforms/xbox_one.svg"},
    {186, "assets/platforms/xbox_series.svg"},
    {4, "assets/platforms/pc_2.svg"},
    {21, "assets/platforms/mobile.svg"},
}};
// clang-format on

constexpr int kIconSize = 20;

// The mark comes from the row, but the name is looked up by id in the shared platform data.
PlatformDescriptor descriptorOf(const CatalogueEntry &entry)
{
    PlatformDescriptor descriptor;
    descriptor.id = entry.id;
    descriptor.svgAsset = QLatin1String(entry.svg);
    descriptor.iconSize = kIconSize;
    descriptor.name = platformInfoForRawgId(entry.id).name;
    descriptor.color = 0xFFFFFFFF;
    return descriptor;
}

} // namespace

QRgb platformTint(int rawgId)
{
    // Without this guard, id 0 would match the padding in the second row and come back as
    // 0xFF30FF83 instead of white.
    if (rawgId <= 0)
        return 0xFFFFFFFF;
    for (const TintedFamily &family : kTints)
        for (int id : family.ids)
            if (id == rawgId)
                return family.tint;
    return 0xFFFFFFFF;
}

QList<PlatformDescriptor> platformCatalogue()
{
    QList<PlatformDescriptor> entries;
    for (const CatalogueEntry &entry : kCatalogue)
        entries << descriptorOf(entry);
    return entries;
}

std::optional<PlatformDescriptor> catalogueEntry(int rawgId)
{
    for (const CatalogueEntry &entry : kCatalogue)
        if (entry.id == rawgId)
            return descriptorOf(entry);
    return std::nullopt;
}
