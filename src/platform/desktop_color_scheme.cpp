/*
 * Tracks whether the desktop is dark and emits changed only when that answer flips. The reply to
 * refresh(), the portal's SettingChanged signal and palette changes seen by the event filter all
 * end in apply(), which stores the preference, recomputes isDark() and compares it with
 * m_lastDark. The constructor subscribes but does not ask for the current value, so the palette
 * decides until refresh() is answered or a signal states a preference.
 */
#include "platform/desktop_color_scheme.h"

#include "platform/app_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

// The portal wraps the value once (ReadOne) or twice (the older Read).
DesktopColorScheme::Preference preferenceOf(QVariant value)
{
    // Unwraps at most three layers, so nesting cannot keep the loop going. A 1 wrapped twice takes
    // two rounds and then reads as dark.
    for (int depth = 0;
         depth < 3 && value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // Keeps the cast below within the enum: a 3, or a value that is no number, becomes none and
    // leaves the choice to the palette.
    if (!ok || number > 2)
        return DesktopColorScheme::Preference::none;
    return DesktopColorScheme::Preference(number);
}

} // namespace

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle: black (0) is dark, white (255)
    // is not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent)
{
    // The baseline for apply(). The preference is still none here, so this is the palette's
    // answer, and the first portal value emits changed only if it differs.
    m_lastDark = isDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // QtDBus does not hand a variant argument to a typed slot: the slot takes the message.
        bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                    QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
    }
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void DesktopColorScheme::refresh()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                         QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // Without an answer in 2000 ms the call finishes as an error, which leaves the stored
    // preference as it was. Being a child of this object, the watcher goes with it if no answer
    // has come by then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (reply.isError()) {
            appLog().debug(QStringLiteral("DesktopColorScheme: no colour scheme from the desktop portal: ")
                           + reply.error().message());
            return;
        }
        apply(preferenceOf(QVariant::fromValue(reply.value())));
    });
}

bool DesktopColorScheme::isDark() const
{
    switch (m_preference) {
    case Preference::dark: return true;
    case Preference::light: return false;
    case Preference::none: break;
    }
    return paletteIsDark();
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The signal also fires for other portal settings; its arguments are namespace, key and value,
    // so the first two select the colour scheme.
    if (arguments.size() < 3 || arguments.at(0).toString() != QLatin1String(appearanceNamespace)
        || arguments.at(1).toString() != QLatin1String(colorSchemeKey))
        return;
    apply(preferenceOf(arguments.at(2)));
}

void DesktopColorScheme::apply(Preference preference)
{
    m_preference = preference;
    const bool dark = isDark();
    if (dark == m_lastDark)
        return;
    m_lastDark = dark;
    emit changed(dark);
}

bool DesktopColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, hence the test of
    // watched. Passing none again changes no preference; it makes apply() recompute isDark() from
    // the new palette.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && m_preference == Preference::none)
        apply(Preference::none);
    return QObject::eventFilter(watched, event);
}
