#pragma once

#include "blocs/session/session.h"
#include "models/user_profile.h"
#include "platform/secure_storage.h"
#include "services/auth_service.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SocketsService;

// What the signed-in periods of the process use: the realtime connection, the
// credentials, the store, and how each session is furnished.
struct SessionParts {
    std::shared_ptr<SocketsService> sockets;
    std::shared_ptr<SecureStorage> storage;
    // The holders every session owns.
    Session::Holders holders;
    // Reaches the current session's holders while one lives; none: only the session does.
    ServiceLocator *locator = nullptr;
    // Empties the local store; empty: the thread's RepositoryHub does.
    std::function<QCoro::Task<>()> clearStore;
    // The signed-in user's profile from the backend; empty: a new UserService asks.
    std::function<QCoro::Task<UserProfile>()> fetchProfile;
    // Starts what a signed-in user runs; empty: startServicesWithStoredToken.
    ServicesStarter startServices;
};

// What the home page lends a load: whether it is still shown, and its ways out.
struct SessionLoadHooks {
    std::function<bool()> isShown; // empty: always shown
    std::function<void()> goToLogin;
    std::function<void()> showNetworkError;
};

// The signed-in periods of the process: the one way in (sign-in, sign-up, a password
// reset, or credentials found at start-up), the home page's load and the one sign-out.
// Each period is a Session, which owns the state holders; sign-out lets it go, and
// they go with it. While a session lives, the signed-in user's name reaches the
// realtime connection whenever the profile is set (mentions in match chats are
// matched against it).
class SessionLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit SessionLifecycle(SessionParts parts, QObject *parent = nullptr);
    ~SessionLifecycle() override;

    // The current signed-in period; none while signed out.
    Session *session() const { return m_session.get(); }

    // A sign-in that the backend accepted: the credentials stored, a new session, then
    // after the pause the services of a signed-in user. A failure to store is passed on.
    QCoro::Task<> signIn(SignedInUser user, std::chrono::milliseconds pause = {});
    // Start-up found a token: the session of the stored user. Never fails.
    QCoro::Task<> resume();

    // Loads the profile and starts the lists every page relies on. Nothing when the page
    // is gone, or the user signed out while the profile was on its way. A 401 or 403
    // signs out and goes to the sign-in page; other failures show the network error.
    // Every failure is passed on.
    QCoro::Task<std::optional<UserProfile>> loadSessionData(SessionLoadHooks hooks);

    // Back to a clean signed-out process: the session ends (its holders with it), the
    // realtime connection stops, then the store is emptied and every credential deleted. The credentials go
    // even when emptying the store fails; the first failure is passed on.
    QCoro::Task<> logout();

    // Counts ended sessions: a load that began in another period drops what it brought.
    quint64 period() const { return m_period; }

private:
    void begin(QString userId);
    void end();
    void feedUsername();

    SessionParts m_parts;
    std::unique_ptr<Session> m_session;
    quint64 m_period = 0;
    QString m_fedUsername;
};

// The registered SessionLifecycle's logout.
QCoro::Task<> logout();
