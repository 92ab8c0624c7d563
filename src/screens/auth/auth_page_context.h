#pragma once

#include "services/auth_service.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class NetworkImageCache;
class PasswordRecoveryService;
class QObject;
class QWidget;
class SecureStorage;
class UserService;

// Where the signed-out pages go. The application plugs its router in here.
struct AuthNavigation {
    std::function<void(const QString &location)> go;
    std::function<void(const QString &location)> push;
    std::function<void(const QString &name)> goNamed;
    std::function<void(const QString &name)> pushNamed;
    std::function<bool()> canPop;
    std::function<void()> pop;
};

enum class AuthToastKind { standard, success, error };

// How the pages tell the user about outcomes (the shared dialogs and toasts).
struct AuthFeedback {
    std::function<void(QWidget *context, const QString &message)> errorDialog;
    std::function<void(QWidget *context, const QJsonObject &reply)> responseError;
    std::function<void(QWidget *context, const QString &title, AuthToastKind kind, std::chrono::milliseconds duration)>
        toast;
};

// Runs the callback once after the delay, unless context is gone by then.
using DelayedCall = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> call)>;
DelayedCall timerDelayedCall();

// What the signed-out pages use; each page reads only its part.
struct AuthPageContext {
    std::shared_ptr<const AuthService> auth;
    std::shared_ptr<const UserService> users;
    std::shared_ptr<const PasswordRecoveryService> recovery;
    // Signs in the user that a password reset's reply names (the session's one way in).
    SignInTaker signIn;
    // Asks the profile state holder to fetch the signed-in user's profile.
    std::function<void()> fetchProfile;
    // The image cache of the pictures of the web, asked for only when a page shows
    // one (it is made on first use); empty or giving none: no pictures.
    std::function<std::shared_ptr<NetworkImageCache>()> imageCache;
    AuthNavigation navigation;
    AuthFeedback feedback;
    DelayedCall delayed = timerDelayedCall();
};
