/*
 * Checks the platform picker at two levels: the rule that turns a width into a number of columns,
 * and the widget that lays out family cards and edits a list of platform ids. The list belongs to
 * the caller and the selector works on it through a pointer, so the tests click or toggle chips
 * and then read their own list. Chips, cards and the change signal must agree with it after each
 * step.
 */
#include "components/animation/entry_fade.h"
#include "components/platforms/platform_chip.h"
#include "components/platforms/platform_family_card.h"
#include "components/platforms/platform_selector.h"
#include "components/style/app_theme.h"

#include <QApplication>
#include <QtTest>

class TestPlatformSelector : public QObject
{
    Q_OBJECT

private:
    // Returns the first card with exactly this family name, or null. The tests use the result
    // unchecked, so a misspelt name crashes instead of failing.
    static PlatformFamilyCard *card(const PlatformSelector &selector, const QString &name)
    {
        for (PlatformFamilyCard *card : selector.cards()) {
            if (card->family().name == name)
                return card;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
    }

    void columns_data()
    {
        // The widths sit on both sides of each step: 399 and 400 for the second column, 599 and
        // 600 for the third.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("399") << 399 << 1;
        QTest::newRow("400") << 400 << 2;
        QTest::newRow("599") << 599 << 2;
        QTest::newRow("600") << 600 << 3;
        QTest::newRow("1400") << 1400 << 3;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(platformGridColumns(width), columns);
        // The row of width 0 tests the bare function only; the others go on to a laid-out
        // selector.
        if (width < 280)
            return;
        // The laid-out grid follows the same rule: cards of one row share a top.
        QList<int> ids;
        // The list is declared first so that it outlives the selector, which holds its address.
        PlatformSelector selector(&ids);
        selector.resize(width, selector.heightForWidth(width));
        selector.show();
        QCOMPARE(selector.columnCount(), columns);
        const auto &cards = selector.cards();
        QCOMPARE(cards.size(), 5);
        for (int i = 1; i < columns; ++i)
            QCOMPARE(cards[i]->y(), cards[0]->y());
        // The card at index columns opens the second row: with 3 columns that is cards[3].
        QVERIFY(cards[columns % 5]->y() > cards[0]->y());
        // Gaps of 24 pixels lie between columns, and the division drops the remainder: 1400 wide
        // gives (1400 - 48) / 3 = 450, and 599 gives (599 - 24) / 2 = 287.
        const int expectedWidth = (width - (columns - 1) * 24) / columns;
        QCOMPARE(cards[0]->width(), expectedWidth);
    }

    void familiesInOrderWithTheGivenSelection()
    {
        // One id from each of two families, so exactly two of the five cards must be active.
        QList<int> ids{187, 4};
        PlatformSelector selector(&ids);
        QStringList names;
        for (PlatformFamilyCard *card : selector.cards())
            names << card->family().name;
        QCOMPARE(names, (QStringList{"PlayStation", "Xbox", "PC Gaming", "Nintendo", "Mobile"}));
        QVERIFY(card(selector, "PlayStation")->active());
        QVERIFY(card(selector, "PC Gaming")->active());
        QVERIFY(!card(selector, "Xbox")->active());
        QVERIFY(!card(selector, "Nintendo")->active());
        QVERIFY(!card(selector, "Mobile")->active());
        QVERIFY(selector.chip(187)->selected());
        QVERIFY(selector.chip(4)->selected());
        QVERIFY(!selector.chip(18)->selected());
    }

    void clickingChipsChangesTheCallersList()
    {
        QList<int> ids{187, 4};
        PlatformSelector selector(&ids);
        selector.resize(900, selector.heightForWidth(900));
        selector.show();
        QSignalSpy changed(&selector, &PlatformSelector::platformsChanged);

        PlatformChip *ps5 = selector.findChild<PlatformChip *>(QStringLiteral("platform_chip_187"));
        QVERIFY(ps5);
        QTest::mouseClick(ps5, Qt::LeftButton);
        // The click removed the id from the test's own list, with no need to read anything back
        // from the selector.
        QCOMPARE(ids, (QList<int>{4}));
        QVERIFY(!ps5->selected());
        QVERIFY(!card(selector, "PlayStation")->active()); // its last selected chip went
        QTest::mouseClick(ps5, Qt::LeftButton);
        QCOMPARE(ids, (QList<int>{4, 187})); // appended at the end
        QVERIFY(card(selector, "PlayStation")->active());

        PlatformChip *wii = selector.findChild<PlatformChip *>(QStringLiteral("platform_chip_11"));
        QTest::mouseClick(wii, Qt::LeftButton);
        QCOMPARE(ids, (QList<int>{4, 187, 11}));
        QVERIFY(card(selector, "Nintendo")->active());

        // The keyboard toggles as well.
        wii->setFocus();
        QTest::keyClick(wii, Qt::Key_Space);
        QCOMPARE(ids, (QList<int>{4, 187}));
        // One signal per toggle: 187 off, 187 on, 11 on, then 11 off by keyboard.
        QCOMPARE(changed.count(), 4);
    }

    // A duplicated id in the caller's list loses only its first occurrence.
    void deselectRemovesTheFirstOccurrence()
    {
        QList<int> ids{4, 7, 4};
        PlatformSelector selector(&ids);
        // Called directly, without showing the selector or sending a click. The list still holds a
        // 4 after this one toggle.
        selector.togglePlatform(selector.chip(4));
        QCOMPARE(ids, (QList<int>{7, 4}));
    }

    void chipsCarryTheirNames()
    {
        // An empty selection is enough, as names and chips do not depend on what is selected.
        QList<int> ids;
        PlatformSelector selector(&ids);
        QCOMPARE(selector.chip(186)->accessibleName(), QStringLiteral("Series X/S"));
        QCOMPARE(card(selector, "Nintendo")->chips().size(), 5);
    }
};

QTEST_MAIN(TestPlatformSelector)
#include "test_platform_selector.moc"
