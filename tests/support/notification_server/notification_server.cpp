/*
 * Plays the desktop's side of the notification protocol and remembers what the application did.
 * Bus calls arrive at the exported slots, which append to a call log and keep the latest state of
 * each notice by id. The test's side acts through invoke() and close(), which refuse a notice that
 * is not open. Those two and CloseNotification() end a notice through closed(), which marks it and
 * sends the signal. A closed notice stays in the records with its reason, and start() must succeed
 * before the bus can reach the object by its name.
 */
#include "notification_server.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// Hints as JSON: numbers, texts and flags as they are, pictures (structures) by their signature.
QJsonObject hintsJson(const QVariantMap &hints)
{
    QJsonObject json;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it) {
        const QVariant &value = it.value();
        // QtDBus hands over structures still packed as a QDBusArgument, which has no JSON form, so
        // the signature stands in for the content.
        if (value.canConvert<QDBusArgument>())
            json.insert(it.key(), QStringLiteral("<%1>").arg(value.value<QDBusArgument>().currentSignature()));
        else if (value.metaType() == QMetaType::fromType<uchar>())
            json.insert(it.key(), int(value.value<uchar>()));
        else
            json.insert(it.key(), QJsonValue::fromVariant(value));
    }
    return json;
}

QJsonArray actionsJson(const QStringList &actions)
{
    QJsonArray json;
    // The protocol sends a flat list of key, label, key, label. The bound i + 1 drops a last key
    // without a label: "default", "Open", "x" gives a single action.
    for (qsizetype i = 0; i + 1 < actions.size(); i += 2)
        json.append(QJsonObject{{QStringLiteral("key"), actions.at(i)}, {QStringLiteral("label"), actions.at(i + 1)}});
    return json;
}

} // namespace

NotificationServer::NotificationServer(QDBusConnection bus, QStringList capabilities, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_capabilities(std::move(capabilities))
{
}

bool NotificationServer::start(QString *error)
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("no session bus: ") + m_bus.lastError().message();
        return false;
    }
    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds the object already there. Only slots are exported, which keeps invoke(), close() and
    // notices() off the bus.
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots)) {
        *error = QStringLiteral("cannot register the object: ") + m_bus.lastError().message();
        return false;
    }
    // No queueing: a test that finds the name held by someone else must hear of it.
    const auto reply = m_bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    // The request can go through and still not win the name, so a valid reply alone is not enough.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = QStringLiteral("cannot own %1: %2").arg(service, reply.error().message());
        return false;
    }
    return true;
}

QJsonArray NotificationServer::notices() const
{
    QJsonArray json;
    // The hash has no order of its own, so the list of ids supplies it.
    for (const quint32 id : m_order)
        json.append(m_notices.value(id));
    return json;
}

uint NotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                                const QString &body, const QStringList &actions, const QVariantMap &hints,
                                int expireTimeout)
{
    // A notice still shown is replaced in place; otherwise a new id, as the desktop does.
    const bool replaces = replacesId != 0 && m_notices.value(replacesId).value(QLatin1String("open")).toBool();
    // The first id is 1, because 0 in replacesId means that nothing is replaced. After ids 1 and
    // 2, Notify with replacesId 1 gives 1 again while that notice is open, but 3 once it has been
    // closed.
    const quint32 id = replaces ? replacesId : ++m_nextId;
    // A replaced notice keeps its first place in the order, and its id must not be listed twice.
    if (!replaces)
        m_order.append(id);
    // Built afresh, so a replacement keeps nothing of the earlier notice. Ids are widened to
    // qint64 because JSON values have no unsigned type.
    const QJsonObject notice{{QStringLiteral("id"), qint64(id)},
                             {QStringLiteral("appName"), appName},
                             {QStringLiteral("replacesId"), qint64(replacesId)},
                             {QStringLiteral("appIcon"), appIcon},
                             {QStringLiteral("summary"), summary},
                             {QStringLiteral("body"), body},
                             {QStringLiteral("actions"), actionsJson(actions)},
                             {QStringLiteral("hints"), hintsJson(hints)},
                             {QStringLiteral("expireTimeout"), expireTimeout},
                             {QStringLiteral("open"), true},
                             {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    m_notices.insert(id, notice);
    // The log entry is a copy that later changes to the notice do not touch, so it drops "open",
    // which would go stale.
    QJsonObject call = notice;
    call.insert(QStringLiteral("method"), QStringLiteral("Notify"));
    call.remove(QStringLiteral("open"));
    m_calls.append(call);
    return id;
}

void NotificationServer::CloseNotification(uint id)
{
    // Logged before the check, so a call for an unknown or already closed id still shows up in
    // calls().
    m_calls.append(QJsonObject{{QStringLiteral("method"), QStringLiteral("CloseNotification")},
                               {QStringLiteral("id"), qint64(id)},
                               {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    // 3: closed by a call to CloseNotification. An id not shown is no error and sends nothing.
    if (m_notices.value(id).value(QLatin1String("open")).toBool())
        closed(id, 3);
}

// QtDBus sends the return value first and then the reference parameters as further output values,
// so their order here is the order of the reply.
QString NotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion) const
{
    vendor = QStringLiteral("Tervalin tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("tervalin-notification-server");
}

QString NotificationServer::invoke(quint32 id, const QString &action)
{
    // An unknown id gives an empty object, whose "open" reads as false, so unknown and closed
    // notices are refused alike.
    const QJsonObject notice = m_notices.value(id);
    if (!notice.value(QLatin1String("open")).toBool())
        return QStringLiteral("no notice %1 is shown").arg(id);
    bool offered = false;
    for (const QJsonValue &entry : notice.value(QLatin1String("actions")).toArray())
        offered = offered || entry.toObject().value(QLatin1String("key")).toString() == action;
    if (!offered)
        return QStringLiteral("notice %1 offers no action %2").arg(id).arg(action);
    // The class declares no Qt signals, so the message is built by hand; the interface has the
    // same name as the service.
    QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
    signal << id << action;
    m_bus.send(signal);
    closed(id, 2);
    return {};
}

QString NotificationServer::close(quint32 id, quint32 reason)
{
    if (!m_notices.value(id).value(QLatin1String("open")).toBool())
        return QStringLiteral("no notice %1 is shown").arg(id);
    // 3 is refused because it is kept for CloseNotification().
    if (reason != 1 && reason != 2 && reason != 4)
        return QStringLiteral("reason must be 1 (expired), 2 (dismissed) or 4 (undefined)");
    closed(id, reason);
    return {};
}

// Callers check first that the notice is open. For an unknown id this would store an entry that
// m_order lacks, and for a closed one it would send the signal twice.
void NotificationServer::closed(quint32 id, quint32 reason)
{
    QJsonObject notice = m_notices.value(id);
    notice.insert(QStringLiteral("open"), false);
    notice.insert(QStringLiteral("closedReason"), qint64(reason));
    m_notices.insert(id, notice);
    QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("NotificationClosed"));
    // Both values must stay quint32, since the protocol gives this signal two unsigned 32-bit
    // arguments.
    signal << id << reason;
    m_bus.send(signal);
}
