#include "components/animation/entry_fade.h"
#include "components/media/game_image_card.h"
#include "components/media/game_images.h"
#include "components/platforms/match_platforms.h"
#include "components/platforms/platform_badge.h"
#include "components/style/app_icons.h"

#include <QImage>
#include <QTest>

// The game picture card and the platform badge, as a user sees them.
class TestGameCards : public QObject
{
    Q_OBJECT

private:
    static QImage shot(const QString &title, const QString &image)
    {
        GameImageCard card(nullptr, 12);
        card.resize(300, 170);
        card.setGame(title, image);
        return card.grab().toImage();
    }
    // Pixels of the lower left quarter that differ between two pictures.
    static int differing(const QImage &a, const QImage &b)
    {
        int count = 0;
        for (int y = a.height() / 2; y < a.height(); ++y)
            for (int x = 0; x < a.width() / 2; ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        initStyleResources();
        EntryFade::setInstant(true);
    }

    void aGameWithoutPictureShowsNoImageAndItsTitle()
    {
        GameImageCard card(nullptr, 12);
        card.setGame(QStringLiteral("Rocket League"), QString());
        QVERIFY(card.showsNoImage());
        QVERIFY(card.pictureUrl().isEmpty());
        QCOMPARE(card.accessibleName(), QStringLiteral("Rocket League"));
        // The title is painted over the "no image" picture; an empty title paints nothing there.
        const QImage titled = shot(QStringLiteral("Rocket League"), QString());
        const QImage untitled = shot(QString(), QString());
        QVERIFY(differing(titled, untitled) > 100);
        QCOMPARE(differing(untitled, shot(QString(), QString())), 0);
        // A picture that cannot be had (no image cache) shows the same "no image" picture.
        GameImageCard broken(nullptr, 12);
        broken.setGame(QString(), QStringLiteral("https://media.example/games/a/b.jpg"));
        QVERIFY(broken.showsNoImage());
    }

    void badgesTakeTheirFamilyTint_data()
    {
        QTest::addColumn<int>("rawgId");
        QTest::addColumn<uint>("tint");
        QTest::newRow("PS5") << 187 << 0xFF3887FFu;
        QTest::newRow("Xbox Series") << 186 << 0xFF30FF83u;
        QTest::newRow("3DS") << 8 << 0xFFFF2D88u;
        QTest::newRow("PC") << 4 << 0xFF40FFFFu;
        QTest::newRow("Mobile") << 21 << 0xFFFFFF34u;
        QTest::newRow("the first Xbox") << 80 << 0xFFFFFFFFu;
        QTest::newRow("unknown") << 4242 << 0xFFFFFFFFu;
    }
    // Once a picture is there the placeholder fades out first (300 ms, easing in), then the
    // picture fades in (300 ms, easing out); never both at once.
    void thePlaceholderGoesThenThePictureComes_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("placeholder"); // "1", "0" or "part"
        QTest::addColumn<QString>("picture");
        // clang-format off
        QTest::newRow("arrived")       << 0   << "1"    << "0";
        QTest::newRow("fading out")    << 150 << "part" << "0";
        QTest::newRow("placeholder gone") << 300 << "0" << "0";
        QTest::newRow("fading in")     << 450 << "0"    << "part";
        QTest::newRow("shown")         << 600 << "0"    << "1";
        QTest::newRow("long after")    << 5000 << "0"   << "1";
        // clang-format on
    }
    void thePlaceholderGoesThenThePictureComes()
    {
        QFETCH(int, ms);
        QFETCH(QString, placeholder);
        QFETCH(QString, picture);
        const GameImages::Fade fade = GameImages::fadeAt(std::chrono::milliseconds(ms));
        const auto check = [](qreal value, const QString &expected) {
            if (expected == QLatin1String("part"))
                return value > 0.01 && value < 0.99;
            return qFuzzyCompare(1 + value, 1 + expected.toDouble());
        };
        QVERIFY2(check(fade.placeholder, placeholder), qPrintable(QString::number(fade.placeholder)));
        QVERIFY2(check(fade.picture, picture), qPrintable(QString::number(fade.picture)));
        // Easing in, the placeholder has lost less than half of itself halfway through.
        if (ms == 150)
            QVERIFY(fade.placeholder > 0.5);
        // Easing out, the picture is more than half there halfway through.
        if (ms == 450)
            QVERIFY(fade.picture > 0.5);
    }

    void badgesTakeTheirFamilyTint()
    {
        QFETCH(int, rawgId);
        QFETCH(uint, tint);
        std::unique_ptr<PlatformBadge> badge(PlatformBadge::forPlatform(rawgId));
        QCOMPARE(uint(badge->colour()), tint);
        QCOMPARE(badge->sizeHint(), QSize(46, 46));
    }

    void theCatalogueHoldsSixteenPlatformsWithTheirMarks()
    {
        const QList<PlatformDescriptor> entries = platformCatalogue();
        QList<int> ids;
        for (const PlatformDescriptor &entry : entries) {
            ids << entry.id;
            QCOMPARE(entry.iconSize, 20);
            QVERIFY2(!svgPixmap(entry.svgAsset, QSize(24, 24), 1).toImage().isNull(), qPrintable(entry.svgAsset));
        }
        QCOMPARE(ids, (QList<int>{17, 15, 16, 18, 187, 19, 9, 8, 11, 10, 7, 14, 1, 186, 4, 21}));
        QVERIFY(!catalogueEntry(80));
        QCOMPARE(catalogueEntry(4)->svgAsset, QStringLiteral("assets/platforms/pc_2.svg"));
    }
};

QTEST_MAIN(TestGameCards)
#include "test_game_cards.moc"
