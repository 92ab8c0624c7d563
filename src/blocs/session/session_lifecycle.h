#pragma once

#include "models/user_profile.h"
#include "platform/secure_storage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FriendshipsBloc;
class InviteesCubit;
class LanSessionBloc;
class LiveKitBloc;
class MatchesBloc;
class MediaSettingsBloc;
class MessagesBloc;
class NotificationsBloc;
class PlayerGamesBloc;
class SocketsService;
class UserChatsBloc;
class UserProfileBloc;

// What a signed-in period touches: the process-wide state holders, the realtime
// connection, the local store and the credentials.
struct SessionParts {
    std::shared_ptr<UserChatsBloc> userChats;
    std::shared_ptr<UserProfileBloc> userProfile;
    std::shared_ptr<MessagesBloc> messages;
    std::shared_ptr<MatchesBloc> matches;
    // The media settings if they were made: they are made at their first use, and made later
    // they load anyway, so sign-out reloads only a holder that exists.
    std::function<std::shared_ptr<MediaSettingsBloc>()> mediaSettings;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    std::shared_ptr<NotificationsBloc> notifications;
    std::shared_ptr<FriendshipsBloc> friendships;
    std::shared_ptr<LanSessionBloc> lanSession;
    std::shared_ptr<InviteesCubit> invitees;
    std::shared_ptr<LiveKitBloc> liveKit;
    std::shared_ptr<SocketsService> sockets;
    std::shared_ptr<SecureStorage> storage;
    // Empties the local store; empty: the thread's RepositoryHub does.
    std::function<QCoro::Task<>()> clearStore;
    // The signed-in user's profile from the backend; empty: a new UserService asks.
    std::function<QCoro::Task<UserProfile>()> fetchProfile;

    // The instances registered in serviceLocator().
    static SessionParts fromLocator();
};

// What the home page lends a load: whether it is still shown, and its ways out.
struct SessionLoadHooks {
    std::function<bool()> isShown; // empty: always shown
    std::function<void()> goToLogin;
    std::function<void()> showNetworkError;
};

// The signed-in period of the process: the home page's load and the one sign-out.
// While it lives, the signed-in user's name reaches the realtime connection whenever
// the profile is set (mentions in match chats are matched against it).
class SessionLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit SessionLifecycle(SessionParts parts, QObject *parent = nullptr);
    ~SessionLifecycle() override;

    // Loads the profile and starts the lists every page relies on. Nothing when the page
    // is gone, or the user signed out while the profile was on its way. A 401 or 403
    // signs out and goes to the sign-in page; other failures show the network error.
    // Every failure is passed on.
    QCoro::Task<std::optional<UserProfile>> loadSessionData(SessionLoadHooks hooks);

    // Back to a clean signed-out process: state holders reset, the realtime connection
    // stopped, then the store emptied and every credential deleted. The credentials go
    // even when emptying the store fails; the first failure is passed on.
    QCoro::Task<> logout();

    // Counts sign-outs: a load that began in another period drops what it brought.
    quint64 period() const { return m_period; }

private:
    void feedUsername();

    SessionParts m_parts;
    quint64 m_period = 0;
    QString m_fedUsername;
};

// The registered SessionLifecycle's logout.
QCoro::Task<> logout();
