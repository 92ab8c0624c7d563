#pragma once

#include <QObject>
#include <QString>

class QDBusMessage;

// Whether the desktop is dark. Read from the freedesktop appearance setting
// "color-scheme" of the desktop portal over D-Bus, followed through the
// portal's change signal; without a portal, or while it states no preference,
// the application palette's lightness decides.
class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Preference { none = 0, dark = 1, light = 2 };

    static constexpr auto portalService = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
    static constexpr auto appearanceNamespace = "org.freedesktop.appearance";
    static constexpr auto colorSchemeKey = "color-scheme";

    explicit DesktopColorScheme(QObject *parent = nullptr);

    // Asks the portal once; the answer arrives later through changed().
    void refresh();

    Preference preference() const { return m_preference; }
    bool isDark() const;

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void apply(Preference preference);

    Preference m_preference = Preference::none;
    bool m_lastDark = false;
};

// The palette's window colour is dark.
bool paletteIsDark();
