#include "platform/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

// The desktop portal's settings, as a desktop session offers them: the
// double-wrapped value of the older Read, and the change signal.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 1;

    // A connection of its own, as the portal is another process on the bus.
    static QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fakePortal"));
    }

    void change(uint value)
    {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopColorScheme::portalPath),
                                                         QString::fromLatin1(DesktopColorScheme::settingsInterface),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(DesktopColorScheme::appearanceNamespace)
               << QString::fromLatin1(DesktopColorScheme::colorSchemeKey) << QVariant::fromValue(QDBusVariant(value));
        bus().send(signal);
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != QLatin1String(DesktopColorScheme::appearanceNamespace)
            || key != QLatin1String(DesktopColorScheme::colorSchemeKey))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(0u)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

class TestDesktopColorScheme : public QObject
{
    Q_OBJECT

    FakePortalSettings portal;

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("No D-Bus session bus here");
        QDBusConnection bus = FakePortalSettings::bus();
        QVERIFY(bus.registerObject(QString::fromLatin1(DesktopColorScheme::portalPath), &portal,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QString::fromLatin1(DesktopColorScheme::portalService)));
    }

    void followsThePortalAndItsChangeSignal()
    {
        // A light palette, so that only the portal can make it dark.
        QPalette light = QGuiApplication::palette();
        light.setColor(QPalette::Window, Qt::white);
        QGuiApplication::setPalette(light);

        portal.scheme = 1;
        DesktopColorScheme scheme;
        QVERIFY(!scheme.isDark());
        QSignalSpy changes(&scheme, &DesktopColorScheme::changed);
        scheme.refresh();
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(scheme.isDark());
        QCOMPARE(scheme.preference(), DesktopColorScheme::Preference::dark);

        portal.change(2);
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(changes.last().at(0).toBool(), false);
        QCOMPARE(scheme.preference(), DesktopColorScheme::Preference::light);

        // No preference: the palette decides, and follows its changes.
        portal.change(0);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::none);
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x0A, 0x00, 0x19));
        QGuiApplication::setPalette(dark);
        QTRY_COMPARE(changes.size(), 3);
        QVERIFY(scheme.isDark());

        // Values the setting never has count as no preference.
        portal.change(7);
        QTRY_VERIFY(scheme.preference() == DesktopColorScheme::Preference::none);
    }
};

QTEST_MAIN(TestDesktopColorScheme)
#include "test_desktop_color_scheme.moc"
