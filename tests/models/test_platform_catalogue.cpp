/*
 * Pins down the platform catalogue: the lookup by id, the list of families, the platform list of
 * each family, selection marks and family colours. Slots ending in _data fill a table, and Qt Test
 * then runs the slot of the same name once per row. The list functions share one signature, so a
 * table can carry the function itself and one slot can check them all. Expected values are written
 * out by hand, so a change to an id, name, colour or position in the catalogue has to be repeated
 * here.
 */
#include "models/platform_catalogue.h"

#include <QTest>

#include <functional>

namespace {

using Builder = std::function<QList<PlatformDescriptor>(const QList<int> &)>;

// id, asset, name, iconSize of one expected entry.
struct Expected {
    // The lookup rows leave iconSize at 0 because the lookup test compares just the asset and the
    // name; the family list rows give real sizes.
    int id;
    const char *asset;
    const char *name;
    int iconSize;
};

// Expected assets are compared as whole paths, so "pc.svg" becomes "assets/platforms/pc.svg" and a
// changed folder fails the tests too.
QString platformsAsset(const char *file)
{
    return QStringLiteral("assets/platforms/") + QLatin1String(file);
}

// Keeps the order of the entries, so comparing the result with a list of ids checks the order as
// well as the content. With onlySelected, unselected entries are left out.
QList<int> idsOf(const QList<PlatformDescriptor> &entries, bool onlySelected = false)
{
    QList<int> ids;
    for (const PlatformDescriptor &entry : entries) {
        if (!onlySelected || entry.selected)
            ids << entry.id;
    }
    return ids;
}

} // namespace

// Test columns store their values through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Builder)

class TestPlatformCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("name");
        // These are platform ids, a separate numbering from the family ids: 1 is Xbox One here but
        // Nintendo among the families, and the family ids 2 and 3 fall through to "Other".
        const std::initializer_list<Expected> rows{
            {1, "xbox_one.svg", "Xbox One", 0},
            {4, "pc.svg", "PC", 0},
            {7, "nintendo_switch.svg", "Nintendo Switch", 0},
            {8, "nintendo_3ds.svg", "Nintendo 3DS", 0},
            {9, "nintendo_ds.svg", "Nintendo DS", 0},
            {10, "nintendo_wiiu.svg", "Nintendo WiiU", 0},
            {11, "nintendo_wii.svg", "Nintendo Wii", 0},
            {14, "xbox_360.svg", "Xbox 360", 0},
            {15, "playstation_2.svg", "PlayStation 2", 0},
            {16, "playstation_3.svg", "PlayStation 3", 0},
            {17, "playstation_portable.svg", "PlayStation Portable", 0},
            {18, "playstation_4.svg", "PlayStation 4", 0},
            {19, "playstation_vita.svg", "PlayStation Vita", 0},
            {21, "smartphone.svg", "Mobile", 0},
            {80, "xbox.svg", "Xbox Classic", 0},
            {186, "xbox_series.svg", "Xbox Series", 0},
            {187, "playstation_5.svg", "PlayStation 5", 0},
            // Ids outside the table share the generic icon and name.
            {3, "mobile.svg", "Other", 0},
            {0, "mobile.svg", "Other", 0},
            {-1, "mobile.svg", "Other", 0},
            {2, "mobile.svg", "Other", 0},
            {999, "mobile.svg", "Other", 0},
        };
        for (const Expected &row : rows) {
            // The id doubles as the row's tag, so a failure names the id concerned.
            QTest::newRow(qPrintable(QString::number(row.id)))
                << row.id << platformsAsset(row.asset) << QString::fromLatin1(row.name);
        }
    }

    void lookup()
    {
        QFETCH(int, id);
        QFETCH(QString, asset);
        QFETCH(QString, name);
        const PlatformInfo info = platformInfoForRawgId(id);
        QCOMPARE(info.svgAsset, asset);
        QCOMPARE(info.name, name);
    }

    void families()
    {
        const QList<PlatformDescriptor> families = platformFamilies();
        const std::initializer_list<std::tuple<int, const char *, const char *, quint32>> expected{
            {2, "playstation.svg", "PlayStation", 0xFF2196F3},
            {3, "xbox.svg", "Xbox", 0xFF4CAF50},
            {4, "pc.svg", "PC Gaming", 0xFF9C27B0},
            {1, "nintendo_2.svg", "Nintendo", 0xFFED1C24},
            {21, "smartphone.svg", "Mobile", 0xFF9E9E9E},
        };
        // A failed QCOMPARE returns from the slot, so a list of the wrong length stops here and
        // the indexed access below stays in range.
        QCOMPARE(families.size(), qsizetype(expected.size()));
        qsizetype index = 0;
        for (const auto &[id, asset, name, color] : expected) {
            const PlatformDescriptor &family = families.at(index++);
            QCOMPARE(family.id, id);
            QCOMPARE(family.svgAsset, platformsAsset(asset));
            QCOMPARE(family.name, QString::fromLatin1(name));
            QCOMPARE(family.color, color);
            QCOMPARE(family.iconSize, 25);
            QVERIFY(!family.selected);
        }
    }

    void familyLists_data()
    {
        QTest::addColumn<Builder>("builder");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("assets");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("iconSizes");
        // Splits the entries into parallel lists, one for each column. The Builder parameter turns
        // a plain function into the exact type of the column, which the streaming below depends
        // on.
        const auto add = [](const char *row, Builder builder, std::initializer_list<Expected> entries) {
            QList<int> ids;
            QStringList assets;
            QStringList names;
            QList<int> sizes;
            for (const Expected &entry : entries) {
                ids << entry.id;
                assets << platformsAsset(entry.asset);
                names << QString::fromLatin1(entry.name);
                sizes << entry.iconSize;
            }
            // Values must follow the order of the addColumn calls. Assets and names have the same
            // type, so swapping them would still compile and show up only as failed comparisons.
            QTest::newRow(row) << builder << ids << assets << names << sizes;
        };
        add("PlayStation", playStationPlatforms,
            {{187, "playstation_5.svg", "PS5", 20},
             {18, "playstation_4.svg", "PS4", 20},
             {16, "playstation_3.svg", "PS3", 20},
             {15, "playstation_2.svg", "PS2", 20},
             {19, "playstation_vita.svg", "PS Vita", 20},
             {17, "playstation_portable.svg", "PSP", 20}});
        add("Xbox", xboxPlatforms,
            {{186, "xbox_series.svg", "Series X/S", 20},
             {1, "xbox_one.svg", "Xbox One", 20},
             {14, "xbox_360.svg", "Xbox 360", 20}});
        add("PC", pcPlatforms, {{4, "pc.svg", "PC", 20}});
        add("Nintendo", nintendoPlatforms,
            {{7, "nintendo_switch.svg", "Switch", 20},
             {10, "nintendo_wiiu.svg", "Wii U", 20},
             {11, "nintendo_wii.svg", "Wii", 20},
             {8, "nintendo_3ds.svg", "3DS", 20},
             {9, "nintendo_ds.svg", "DS", 20}});
        // The one entry with an icon size of 21; the other lists use 20.
        add("Mobile", mobilePlatforms, {{21, "smartphone.svg", "Mobile", 21}});
    }

    void familyLists()
    {
        QFETCH(Builder, builder);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, assets);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, iconSizes);
        const QList<PlatformDescriptor> entries = builder({});
        // Must come before the loop: equal ids mean equal lengths, which keeps at(i) valid in the
        // expected lists.
        QCOMPARE(idsOf(entries), ids);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i).svgAsset, assets.at(i));
            QCOMPARE(entries.at(i).name, names.at(i));
            QCOMPARE(entries.at(i).iconSize, iconSizes.at(i));
            // List entries carry plain 0xFFFFFFFF, not the colour of their family, which
            // platformFamilyColor gives.
            QCOMPARE(entries.at(i).color, quint32(0xFFFFFFFF));
            QVERIFY(!entries.at(i).selected);
        }
        // Every entry is selected when all its ids are given.
        QCOMPARE(idsOf(builder(ids), true), ids);
    }

    void selection_data()
    {
        QTest::addColumn<Builder>("builder");
        QTest::addColumn<QList<int>>("selectedIds");
        QTest::addColumn<QList<int>>("expectedSelected");
        QTest::newRow("Nintendo 7 and 8") << Builder(nintendoPlatforms) << QList<int>{7, 8} << QList<int>{7, 8};
        QTest::newRow("PC none") << Builder(pcPlatforms) << QList<int>{} << QList<int>{};
        // Of the four ids only 186 is in the Xbox list: 4 belongs to PC, 21 to Mobile, and 80 is
        // in no list.
        QTest::newRow("Xbox ignores other families")
            << Builder(xboxPlatforms) << QList<int>{4, 186, 80, 21} << QList<int>{186};
        // The ids are given as 17, 187 but come back as 187, 17, because the list sets the order
        // and the selection only marks entries.
        QTest::newRow("PlayStation in list order")
            << Builder(playStationPlatforms) << QList<int>{17, 187} << QList<int>{187, 17};
        QTest::newRow("Mobile by family id") << Builder(mobilePlatforms) << QList<int>{21} << QList<int>{21};
    }

    void selection()
    {
        QFETCH(Builder, builder);
        QFETCH(QList<int>, selectedIds);
        QFETCH(QList<int>, expectedSelected);
        QCOMPARE(idsOf(builder(selectedIds), true), expectedSelected);
    }

    void listsHoldSixteenPlatformsWithoutXboxClassic()
    {
        QList<int> all;
        // Each function is wrapped in Builder so that the braces form a list of a single type.
        for (const Builder &builder : {Builder(playStationPlatforms), Builder(xboxPlatforms), Builder(pcPlatforms),
                                       Builder(nintendoPlatforms), Builder(mobilePlatforms)}) {
            all << idsOf(builder({}));
        }
        // The lists add up as 6 + 3 + 1 + 5 + 1 = 16. Id 80 has a lookup entry but must not be
        // offered in a list.
        QCOMPARE(all.size(), 16);
        QVERIFY(!all.contains(80));
        // Every pickable platform has its own lookup entry.
        for (int id : all)
            QVERIFY2(platformInfoForRawgId(id).name != QLatin1String(kOtherPlatformName),
                     qPrintable(QString::number(id)));
    }

    void selectedCopy()
    {
        // Index 3 of the Nintendo list is id 8, the 3DS.
        const PlatformDescriptor original = nintendoPlatforms({}).at(3);
        const PlatformDescriptor copy = original.selectedCopy();
        QVERIFY(copy.selected);
        QVERIFY(!original.selected);
        QCOMPARE(copy.id, original.id);
        QCOMPARE(copy.svgAsset, original.svgAsset);
        QCOMPARE(copy.iconSize, original.iconSize);
        QCOMPARE(copy.name, original.name);
        QCOMPARE(copy.color, original.color);
        // Copying a selected entry leaves it selected; the call sets the mark and does not toggle
        // it.
        QVERIFY(copy.selectedCopy().selected);
    }

    // A platform id gets the colour of the family whose list holds it. An id in no list gets
    // 0xFF2196F3, the same value as PlayStation, so that colour alone does not show that an id is
    // a PlayStation one.
    void familyColor_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<quint32>("color");
        QTest::newRow("187 PlayStation") << 187 << quint32(0xFF2196F3);
        QTest::newRow("17 PlayStation") << 17 << quint32(0xFF2196F3);
        QTest::newRow("9 Nintendo") << 9 << quint32(0xFFED1C24);
        QTest::newRow("7 Nintendo") << 7 << quint32(0xFFED1C24);
        // Fails if the id is matched against family ids, which would give Nintendo's 0xFFED1C24.
        QTest::newRow("1 Xbox, though Nintendo's family id") << 1 << quint32(0xFF4CAF50);
        QTest::newRow("186 Xbox") << 186 << quint32(0xFF4CAF50);
        QTest::newRow("4 PC") << 4 << quint32(0xFF9C27B0);
        QTest::newRow("21 Mobile") << 21 << quint32(0xFF9E9E9E);
        QTest::newRow("80 in no list") << 80 << quint32(0xFF2196F3);
        QTest::newRow("3, Xbox's family id, in no list") << 3 << quint32(0xFF2196F3);
        QTest::newRow("999 unknown") << 999 << quint32(0xFF2196F3);
        QTest::newRow("-1 unknown") << -1 << quint32(0xFF2196F3);
    }

    void familyColor()
    {
        QFETCH(int, id);
        QFETCH(quint32, color);
        QCOMPARE(platformFamilyColor(id), color);
    }
};

// A core application is enough, since assets are compared as path strings and not drawn.
QTEST_GUILESS_MAIN(TestPlatformCatalogue)
#include "test_platform_catalogue.moc"
