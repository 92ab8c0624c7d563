#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop's notification server for the tests (org.freedesktop.Notifications on the session
// bus): it records every Notify and CloseNotification, and a test taps or dismisses a notice,
// which sends ActionInvoked and NotificationClosed as a desktop does.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServer(QDBusConnection bus, QStringList capabilities, QObject *parent = nullptr);

    // Owns the service name; false with the bus's error when another process holds it.
    bool start(QString *error);

    // Every notice by its id, in the order they were first shown, as last shown.
    QJsonArray notices() const;
    // Every call in order: {"method": "Notify", ...} or {"method": "CloseNotification", "id"}.
    QJsonArray calls() const { return m_calls; }

    // A tap on one of a shown notice's actions: ActionInvoked, then NotificationClosed
    // (dismissed), as a desktop closes a notice that is not resident. Empty when done, else why not.
    QString invoke(quint32 id, const QString &action);
    // The notice goes as the desktop says: 1 expired, 2 dismissed by the user, 4 undefined.
    QString close(quint32 id, quint32 reason);

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities() const { return m_capabilities; }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const;

private:
    void closed(quint32 id, quint32 reason);

    QDBusConnection m_bus;
    QStringList m_capabilities;
    QJsonArray m_calls;
    QList<quint32> m_order; // ids in the order first shown
    QHash<quint32, QJsonObject> m_notices;
    quint32 m_nextId = 0;
};
