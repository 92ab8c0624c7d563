#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class QDBusServiceWatcher;

class NotificationServerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One call of Notify, in the order of its arguments.
struct DesktopNotice {
    QString appName;
    quint32 replacesId = 0; // 0 for a new notification
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions; // key, label, key, label, ...
    QVariantMap hints;
    qint32 expireTimeout = -1; // the server's default
};

// A small client of the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Signals are taken only from the unique bus name that owns the
// service; anyone else on the bus can send look-alike signals.
class FreedesktopNotifications : public QObject
{
    Q_OBJECT

public:
    static constexpr auto serviceName = "org.freedesktop.Notifications";
    static constexpr auto objectPath = "/org/freedesktop/Notifications";

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    // The server's id of the shown notification. Fails with NotificationServerError.
    QCoro::Task<quint32> notify(DesktopNotice notice);
    // Fails with NotificationServerError; an id the server no longer knows is no error.
    QCoro::Task<> closeNotification(quint32 id);
    // Fails with NotificationServerError.
    QCoro::Task<QStringList> capabilities();

    // The unique bus name of the server, empty until it is known.
    QString serverName() const { return m_serverName; }

signals:
    void actionInvoked(quint32 id, const QString &actionKey);
    void notificationClosed(quint32 id, quint32 reason);
    // Another process owns the service now (or nobody does): the ids given so far mean nothing.
    void serverChanged();

private slots:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    QCoro::Task<QDBusMessage> call(QDBusMessage message);
    bool fromServer(const QDBusMessage &message) const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_serverName;
};
