/*
 * Talks to the notification server over D-Bus: the public coroutines build a method call, and
 * call() sends it, awaits the reply and turns a failure into an exception. A successful reply also
 * records the sender's unique bus name in m_serverName, as does a change of the service's owner.
 * The signal slots check the shape of a message, then compare its sender with that name before
 * they emit anything. Signals are therefore refused until a first reply or owner change has made
 * the name known.
 */
#include "platform/freedesktop_notifications.h"
#include "platform/alive_check.h"

#include "platform/app_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

QString interfaceName()
{
    return QString::fromLatin1(FreedesktopNotifications::serviceName);
}

QDBusMessage methodCall(const char *method)
{
    return QDBusMessage::createMethodCall(interfaceName(), QString::fromLatin1(FreedesktopNotifications::objectPath),
                                          interfaceName(), QString::fromLatin1(method));
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    const QString path = QString::fromLatin1(objectPath);
    // No sender in the match rule: the server's unique name is checked per signal, so
    // a restarted server is heard without connecting again.
    const bool action = m_bus.connect(QString(), path, interfaceName(), QStringLiteral("ActionInvoked"), this,
                                      SLOT(onActionInvoked(QDBusMessage)));
    const bool closed = m_bus.connect(QString(), path, interfaceName(), QStringLiteral("NotificationClosed"), this,
                                      SLOT(onNotificationClosed(QDBusMessage)));
    if (!action || !closed)
        appLog().warning(QStringLiteral("FreedesktopNotifications: cannot listen to the notification server: ")
                         + m_bus.lastError().message());
    // Owner changes include the service starting and stopping, not only one server taking over
    // from another.
    m_watcher = new QDBusServiceWatcher(interfaceName(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &FreedesktopNotifications::onOwnerChanged);
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

QCoro::Task<QDBusMessage> FreedesktopNotifications::call(QDBusMessage message)
{
    if (!m_bus.isConnected())
        throw NotificationServerError("FreedesktopNotifications: no session bus");
    // Taken before the await so the error text can name the method without touching the object
    // afterwards.
    const QString method = message.member();
    // This object may be destroyed while the reply is awaited. After the await, members are
    // touched only when alive still holds; the error and the returned reply use locals alone.
    const AliveCheck alive(this);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(message));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    // A D-Bus failure comes back as a message of another type, so the type must be checked before
    // the arguments mean anything.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw NotificationServerError(
            ("FreedesktopNotifications: " + method + " failed: " + reply.errorName() + ": " + reply.errorMessage())
                .toStdString());
    // A reply comes from whoever owns the service at that moment.
    if (alive && !reply.service().isEmpty())
        m_serverName = reply.service();
    co_return reply;
}

QCoro::Task<quint32> FreedesktopNotifications::notify(DesktopNotice notice)
{
    QDBusMessage message = methodCall("Notify");
    // The D-Bus signature follows from the types streamed here, susssasa{sv}i. Changing the type
    // of a DesktopNotice field or this order makes a call that the server does not know.
    message << notice.appName << notice.replacesId << notice.appIcon << notice.summary << notice.body << notice.actions
            << notice.hints << notice.expireTimeout;
    const QDBusMessage reply = co_await call(std::move(message));
    const QList<QVariant> arguments = reply.arguments();
    // The type must match exactly: a signed number is refused rather than converted to an id.
    if (arguments.size() != 1 || arguments.first().metaType() != QMetaType::fromType<quint32>())
        throw NotificationServerError("FreedesktopNotifications: Notify gave no notification id");
    co_return arguments.first().value<quint32>();
}

QCoro::Task<> FreedesktopNotifications::closeNotification(quint32 id)
{
    QDBusMessage message = methodCall("CloseNotification");
    message << id;
    // The reply's content is not used. It is awaited so that a refused call reaches the caller as
    // an exception.
    co_await call(std::move(message));
}

QCoro::Task<QStringList> FreedesktopNotifications::capabilities()
{
    const QDBusMessage reply = co_await call(methodCall("GetCapabilities"));
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.size() != 1 || !arguments.first().canConvert<QStringList>())
        throw NotificationServerError("FreedesktopNotifications: GetCapabilities gave no list of texts");
    co_return arguments.first().toStringList();
}

bool FreedesktopNotifications::fromServer(const QDBusMessage &message) const
{
    // An empty name matches nobody, otherwise a message without a sender would pass as the
    // server's while no server is known.
    if (!m_serverName.isEmpty() && message.service() == m_serverName)
        return true;
    appLog().warning(
        QStringLiteral("FreedesktopNotifications: ignored %1 from %2, which is not the notification server")
            .arg(message.member(), message.service()));
    return false;
}

void FreedesktopNotifications::onActionInvoked(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The count is tested first, which keeps the indexing below within the list. Both types are
    // compared without conversion.
    if (arguments.size() != 2 || arguments[0].metaType() != QMetaType::fromType<quint32>()
        || arguments[1].metaType() != QMetaType::fromType<QString>()) {
        appLog().warning(QStringLiteral("FreedesktopNotifications: malformed ActionInvoked dropped"));
        return;
    }
    // The sender is checked last, so the warning about a foreign sender is written only for
    // well-formed signals.
    if (fromServer(message))
        emit actionInvoked(arguments[0].value<quint32>(), arguments[1].toString());
}

void FreedesktopNotifications::onNotificationClosed(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // Here both arguments are unsigned numbers, the id and the reason, while ActionInvoked carries
    // a text in second place.
    if (arguments.size() != 2 || arguments[0].metaType() != QMetaType::fromType<quint32>()
        || arguments[1].metaType() != QMetaType::fromType<quint32>()) {
        appLog().warning(QStringLiteral("FreedesktopNotifications: malformed NotificationClosed dropped"));
        return;
    }
    if (fromServer(message))
        emit notificationClosed(arguments[0].value<quint32>(), arguments[1].value<quint32>());
}

void FreedesktopNotifications::onOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    // The new owner is empty when the service has stopped, which refuses signals until a server is
    // known again. The name is set before the signal goes out, so a slot that reads serverName()
    // sees the new one.
    m_serverName = newOwner;
    emit serverChanged();
}
