#pragma once

#include "database/tables/match_table.h"
#include "models/accepted_connection.h"
#include "models/chat_message.h"
#include "models/chat_user.h"
#include "models/connection_request.h"
#include "models/match_invitation.h"
#include "models/match_ready_payload.h"
#include "platform/freedesktop_notifications.h"
#include "platform/network_image_cache.h"
#include "platform/notification_pictures.h"
#include "platform/secure_storage.h"
#include "services/local_notifications_service.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class RepositoryHub;
class TextCatalog;

// Where a tap on a notification leads.
struct NotificationRoute {
    QString location; // "/match/<id>", "/notifications" or "/chat"
    bool push = true; // pushed onto the pages, or gone to
    std::optional<ChatUser> chatUser; // the conversation "/chat" opens
};

// The application's desktop notifications over the desktop's notification server.
// Our ids ("chat:<conversation>", "summary", "notice:<n>") map to the server's ids;
// what a tap opens is kept here by id and never travels through the server.
class DesktopNotificationsService final : public QObject, public LocalNotificationsService
{
    Q_OBJECT

public:
    using Navigator = std::function<void(const NotificationRoute &)>;
    // A local file holding the image of a URL; fails when there is none.
    using PictureSource = std::function<QCoro::Task<QString>(QUrl)>;
    using Payload = std::variant<MatchData, ConnectionRequest, AcceptedConnection, ChatMessage>;

    struct Options {
        QString appName = QStringLiteral("Tervalin");
        QString appIcon = QStringLiteral("tervalin"); // icon name of the installed application
        QString pictureFolder; // empty: the application's cache folder
        std::function<QDateTime()> clock; // empty: the system clock
        std::function<RepositoryHub &()> hub; // empty: the thread's hub, taken on first use
        std::shared_ptr<SecureStorage> storage; // empty: the registered one, taken on first use
        // The signed-in user's id, none while signed out; empty: the id in the storage.
        std::function<std::optional<QString>()> signedInUser;
        PictureSource pictures; // empty: no pictures
        // Sets the interface back to the device language; empty: LanguageSettings does it.
        std::function<void()> refreshLanguage;
        std::function<const TextCatalog &()> texts; // empty: the current catalog
    };

    // Pictures through the application's image cache, kept alive by the source.
    static PictureSource picturesFrom(std::shared_ptr<NetworkImageCache> cache);

    explicit DesktopNotificationsService(std::shared_ptr<FreedesktopNotifications> server, Options options,
                                         QObject *parent = nullptr);
    ~DesktopNotificationsService() override;

    // The router is wired in after the window exists; taps before that are logged and dropped.
    void setNavigator(Navigator navigator) { m_navigate = std::move(navigator); }

    QCoro::Task<> initialize() override;
    QCoro::Task<> deleteRoomMessages(QString conversationId) override;
    QCoro::Task<> deleteAllNotifications() override;
    QCoro::Task<> displayRoomMessage(ChatMessage message) override;
    QCoro::Task<> displayInvitation(MatchInvitation invitation) override;
    QCoro::Task<> displayMatchReady(MatchReadyPayload payload) override;
    QCoro::Task<> requestConnection(ConnectionRequest request) override;
    QCoro::Task<LocalNotificationDetails> showRequestAcceptedNotification(AcceptedConnection accepted) override;

    // Opens what a tapped notification is about.
    QCoro::Task<> openPayload(Payload payload);

    // Our ids of the notifications the server shows, sorted.
    QStringList shownIds() const;
    // The server's id of one of ours, 0 when it is not shown.
    quint32 serverId(const QString &id) const { return m_serverIds.value(id); }

    static QString chatId(const QString &conversationId);
    static QString summaryId();

signals:
    // A tap has been handled, routed or not (tests wait for it).
    void tapHandled();
    void unlocked();

private:
    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };
    struct Notice {
        QString id;
        QString title;
        QString body; // plain text
        QString picture; // local file, or empty
        QString icon; // icon name instead of a picture
        // Normal for every kind: the design's toasts all leave the screen after a while (its
        // "urgent" scenario only lets them through do-not-disturb), whereas a critical notice
        // never expires here and piles up over the window. What they tell stays in the app
        // (the chats, the notifications list); nothing we show must stay on screen.
        Urgency urgency = Urgency::normal;
        QString category;
        std::optional<Payload> payload;
    };
    class Turn;

    QCoro::Task<> show(Notice notice);
    QCoro::Task<> close(QString id);
    QCoro::Task<> closeLocked(QString id);
    QCoro::Task<> showSummary();
    QCoro::Task<QString> picture(QString id, NotificationPictures::Style style, QString url);
    QCoro::Task<> waitTurn();
    QCoro::Task<bool> markupBodies();
    QCoro::Task<std::optional<QString>> signedInUser();
    QCoro::Task<> tap(Payload payload);
    QString nextNoticeId();
    void forget(quint32 serverId);
    void onActionInvoked(quint32 serverId, const QString &action);
    void onServerChanged();
    void refreshLanguage();
    const TextCatalog &texts() const;
    RepositoryHub &hub();
    SecureStorage &storage();
    void navigate(const NotificationRoute &route);

    std::shared_ptr<FreedesktopNotifications> m_server;
    Options m_options;
    NotificationPictures m_pictures;
    Navigator m_navigate;
    std::optional<QStringList> m_capabilities;
    bool m_busy = false;
    qint64 m_lastNoticeSecond = 0;
    QHash<QString, quint32> m_serverIds;
    QHash<quint32, QString> m_ids;
    QHash<QString, Payload> m_payloads;
    // The shown messages per conversation, in order of each conversation's first message.
    QList<QList<ChatMessage>> m_shownRoomMessages;
};
