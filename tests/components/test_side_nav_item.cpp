/*
 * Checks a navigation item from the outside: which location makes it active, what it paints, when
 * a click asks for a route and how its size hint grows. The painting test renders one item with an
 * icon and one without on the same dark fill, then compares the two images pixel by pixel with the
 * contrast helper. The slots build their own items and share no state, so they can run in any
 * order.
 */
#include "components/navigation/side_nav_item.h"

#include "components/style/app_icons.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Alpha is ignored, so the
// colour must already be composited.
qreal luminance(QRgb rgb)
{
    // Undoes the sRGB gamma: 10 / 255 is 0.0392 and takes the linear branch, 11 / 255 is 0.0431
    // and takes the power.
    const auto channel = [](int value) {
        const qreal c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The ratio does not depend on argument order and runs from 1 for equal colours to 21 for black on
// white, (1 + 0.05) / (0 + 0.05).
qreal contrast(QRgb a, QRgb b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The item drawn on the window's background, as the side bar shows it.
QImage drawn(SideNavItem &item)
{
    QImage image(item.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and DrawChildren alone leaves the widget's background
    // out of the render, so the fill supplies it.
    image.fill(QColor(0xFF0A0019));
    item.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

} // namespace

class TestSideNavItem : public QObject
{
    Q_OBJECT

private slots:
    void activeRule_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("active");
        // clang-format off
        QTest::newRow("parent of the location") << "/settings/platforms" << "/settings" << true;
        QTest::newRow("the location itself") << "/settings/platforms" << "/settings/platforms" << true;
        QTest::newRow("another page") << "/settings/platforms" << "/home-user" << false;
        QTest::newRow("a plain text prefix counts") << "/matches-old" << "/matches" << true;
        QTest::newRow("pattern characters are literal") << "/user/1" << "/user/.*" << false;
        QTest::newRow("case matters") << "/Chat" << "/chat" << false;
        QTest::newRow("longer route") << "/chat" << "/chat/1" << false;
        // clang-format on
    }

    void activeRule()
    {
        QFETCH(QString, location);
        QFETCH(QString, route);
        QFETCH(bool, active);
        QCOMPARE(sideNavItemActive(location, route), active);
        SideNavItem item(AppIcon::gamepad, QStringLiteral("Item"), route);
        item.setCurrentLocation(location);
        QCOMPARE(item.active(), active);
    }

    void activeIconStandsOutOfItsGradient()
    {
        // The same item with and without its icon: where they differ is the icon.
        SideNavItem withIcon(AppIcon::home, QStringLiteral("Home"), QStringLiteral("/home-user"));
        SideNavItem bare(AppIcon::none, QStringLiteral("Home"), QStringLiteral("/home-user"));
        // Size and location must match in both items, or pixels would differ for reasons other
        // than the icon.
        for (SideNavItem *item : {&withIcon, &bare}) {
            item->resize(80, item->sizeHint().height());
            item->setCurrentLocation(QStringLiteral("/home-user"));
        }
        QVERIFY(withIcon.active());
        const QImage icon = drawn(withIcon);
        const QImage background = drawn(bare);
        int iconPixels = 0;
        int legible = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (icon.pixel(x, y) == background.pixel(x, y))
                    continue;
                ++iconPixels;
                if (contrast(icon.pixel(x, y), background.pixel(x, y)) >= 3.0)
                    ++legible;
            }
        }
        // Without this floor an icon that painted nothing would pass the next check as 0 >= 0.
        QVERIFY(iconPixels > 40);
        // The glyph's core, not only its antialiased rim, reads against the gradient.
        QVERIFY2(legible * 3 >= iconPixels, qPrintable(QStringLiteral("%1 of %2").arg(legible).arg(iconPixels)));
    }

    void noIconDrawsNothing()
    {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The braces end the painter before the image is read.
            QPainter painter(&image);
            paintIcon(painter, QRectF(0, 0, 40, 40), AppIcon::none, Qt::white);
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void pressPushesOnlyAnotherRoute()
    {
        SideNavItem item(AppIcon::gamepad, QStringLiteral("Matches"), QStringLiteral("/matches"));
        // mouseClick aims at the widget's centre, so the item needs a real size first.
        item.resize(item.sizeHint());
        QSignalSpy pushes(&item, &SideNavItem::pushRequested);
        item.setCurrentLocation(QStringLiteral("/home-user"));
        QTest::mouseClick(&item, Qt::LeftButton);
        QCOMPARE(pushes.count(), 1);
        QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("/matches"));
        item.setCurrentLocation(QStringLiteral("/matches"));
        QTest::mouseClick(&item, Qt::LeftButton);
        QCOMPARE(pushes.count(), 1);

        SideNavItem empty(AppIcon::gamepad, QStringLiteral("None"), QString());
        empty.resize(empty.sizeHint());
        QSignalSpy none(&empty, &SideNavItem::pushRequested);
        QTest::mouseClick(&empty, Qt::LeftButton);
        QCOMPARE(none.count(), 0);
    }

    void labelOnlyWhenExpanded()
    {
        SideNavItem item(AppIcon::gamepad, QStringLiteral("Matches"), QStringLiteral("/matches"));
        const int collapsed = item.sizeHint().width();
        item.setExpanded(true);
        QVERIFY(item.sizeHint().width() > collapsed);
        QCOMPARE(item.accessibleName(), QStringLiteral("Matches"));
        QCOMPARE(item.toolTip(), QStringLiteral("Matches"));
    }
};

QTEST_MAIN(TestSideNavItem)
#include "test_side_nav_item.moc"
