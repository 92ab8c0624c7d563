#include "components/navigation/side_nav_item.h"

#include <QtTest>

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

    void pressPushesOnlyAnotherRoute()
    {
        SideNavItem item(AppIcon::gamepad, QStringLiteral("Matches"), QStringLiteral("/matches"));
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
