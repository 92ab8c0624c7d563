/*
 * Checks how the application looks: the line a form field draws in its different states, the fonts
 * that text really gets, and the icons and marks that are bundled. The theme is applied once,
 * before the first test. Field states are a data table run through style::resolveFieldLine, each
 * row naming the radius, colour and width it expects. Pictures are not compared with reference
 * images; they only have to paint something.
 */
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/style/app_theme.h"
#include "models/platform_catalogue.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QtTest>

namespace {

// Stops at the first pixel that is not fully transparent. The conversion gives the pixels an alpha
// channel in a known format, and a null or empty pixmap has no pixels to visit, so it counts as
// unpainted.
bool hasPaint(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestAppStyle : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before the tests, since bundledFontsAreUsed() reads the application font that
    // the theme is expected to set.
    void initTestCase() { applyAppTheme(*qApp); }

    // QtTest runs fieldLines() once for each row here. Values are streamed in the order of the
    // columns, and their types must match those named in QFETCH, which is why widths and radii are
    // written as 30.0 and not 30.
    void fieldLines_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<qreal>("width");
        using namespace style;
        QTest::newRow("rest: theme outline, radius 30")
            << false << false << false << false << 30.0 << scheme::outline << 1.0;
        QTest::newRow("hover at rest: on-surface")
            << false << true << false << false << 30.0 << scheme::onSurface << 1.0;
        // Focus or an error each move the radius from 30 to 40, while hovering changes just the
        // colour.
        QTest::newRow("focused: thin blue, radius 40")
            << true << false << false << false << 40.0 << colour::blue << 1.0;
        QTest::newRow("error: thin red") << false << false << true << false << 40.0 << colour::red << 1.0;
        // Both states together have a colour of their own, so neither simply wins over the other.
        QTest::newRow("focused error: thin yellow") << true << false << true << false << 40.0 << colour::yellow << 1.0;
        QTest::newRow("disabled: no line") << false << false << false << true << 30.0 << QRgb(0) << 0.0;
    }

    void fieldLines()
    {
        QFETCH(bool, focused);
        QFETCH(bool, hovered);
        QFETCH(bool, error);
        QFETCH(bool, disabled);
        QFETCH(qreal, radius);
        QFETCH(QRgb, colour);
        QFETCH(qreal, width);
        // The braces fill the state by position: focused, hovered, error, disabled.
        const style::FieldLine line
            = style::resolveFieldLine(style::formFieldDecoration, {focused, hovered, error, disabled});
        QCOMPARE(line.radius, radius);
        QCOMPARE(line.width, width);
        // A line of width 0 is not drawn, so the 0 in the colour column of the disabled row is
        // never compared.
        if (width > 0)
            QCOMPARE(line.colour.rgba(), colour);
    }

    // The date field keeps radius 40 but draws the theme's lines in every state.
    void dateFieldUsesThemeLines()
    {
        // The same state as the table's plain focused row, with another decoration: the line is
        // 2.0 wide in the scheme's primary colour, where the form field has 1.0 in blue.
        const auto focused = style::resolveFieldLine(style::dateFieldDecoration, {true, false, false, false});
        QCOMPARE(focused.radius, 40.0);
        QCOMPARE(focused.width, 2.0);
        QCOMPARE(focused.colour.rgba(), style::scheme::primary);
        const auto error = style::resolveFieldLine(style::dateFieldDecoration, {false, false, true, false});
        QCOMPARE(error.colour.rgba(), style::scheme::error);
    }

    void bundledFontsAreUsed()
    {
        for (const char *family : {style::font::displayFamily, style::font::bodyFamily, style::font::iconFamily})
            QVERIFY2(QFontDatabase::families().contains(QString::fromLatin1(family)), family);
        // QFontInfo tells which font was really matched. QFont::family() would give back the
        // requested name even when another font had been substituted.
        QCOMPARE(QFontInfo(style::displayFont(30)).family(), QString::fromLatin1(style::font::displayFamily));
        QCOMPARE(QFontInfo(qApp->font()).family(), QString::fromLatin1(style::font::bodyFamily));
    }

    void iconsPaint()
    {
        for (AppIcon icon : {AppIcon::personOutline, AppIcon::lockOutline, AppIcon::language, AppIcon::gamepad}) {
            // At a pixel ratio of 2.0 a 24 pixel icon holds 48 by 48 real pixels but still takes
            // 24 by 24 in a layout, so both sizes are checked.
            const QPixmap pixmap = iconPixmap(icon, 24, Qt::white, 2.0);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(24, 24));
            QCOMPARE(pixmap.size(), QSize(48, 48));
            QVERIFY(hasPaint(pixmap));
        }
    }

    // Every mark the platform catalogue names is bundled.
    void everyCatalogueMarkIsBundled()
    {
        QList<PlatformDescriptor> all = platformFamilies();
        all += playStationPlatforms({});
        all += xboxPlatforms({});
        all += pcPlatforms({});
        all += nintendoPlatforms({});
        all += mobilePlatforms({});
        // The lookup by id is a second way to a mark, so its assets join those from the lists. An
        // id found in both is just checked twice.
        for (int id : {1, 4, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 21, 80, 186, 187, 999})
            all.append(PlatformDescriptor{id, platformInfoForRawgId(id).svgAsset});
        for (const PlatformDescriptor &entry : all) {
            // Existence is checked before painting, so that a file left out of the resources fails
            // differently from one that renders empty; both messages name the asset.
            QVERIFY2(QFile::exists(assetResource(entry.svgAsset)), qPrintable(entry.svgAsset));
            QVERIFY2(hasPaint(tintedSvg(entry.svgAsset, QSize(26, 26), Qt::white, 1.0)), qPrintable(entry.svgAsset));
        }
        QVERIFY(hasPaint(svgPixmap(QStringLiteral("assets/tervalin-logo.svg"), QSize(150, 150), 1.0)));
    }
};

QTEST_MAIN(TestAppStyle)
#include "test_app_style.moc"
