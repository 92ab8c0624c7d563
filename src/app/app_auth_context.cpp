/*
 * Fills the context a signed-out page works through: three services, navigation callbacks bound to
 * one router, and the shared dialogs and toasts. The auth and user services share one secure
 * storage object. The session, the profile bloc and the image cache are looked up in the service
 * locator when a callback runs, not when the context is built.
 */
#include "app/app_auth_context.h"

#include "blocs/profile/user_profile_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "components/feedback/feedback.h"
#include "platform/app_log.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "router/router.h"
#include "services/password_recovery_service.h"
#include "services/sockets_service.h"
#include "services/user_service.h"

#include <QPointer>

namespace {

// The standard case breaks to the final return, so a value outside the three enumerators also
// gives a standard toast. With no default label, the compiler can warn about an enumerator added
// later.
ToastKind toastKind(AuthToastKind kind)
{
    switch (kind) {
    case AuthToastKind::success: return ToastKind::success;
    case AuthToastKind::error: return ToastKind::error;
    case AuthToastKind::standard: break;
    }
    return ToastKind::standard;
}

AuthNavigation routerNavigation(Router &router)
{
    // Pages may outlive a router torn down first (tests, quitting).
    const QPointer<Router> target(&router);
    AuthNavigation navigation;
    navigation.go = [target](const QString &location) {
        if (target)
            target->go(location);
    };
    navigation.push = [target](const QString &location) {
        if (target)
            target->push(location);
    };
    navigation.goNamed = [target](const QString &name) {
        if (target)
            target->goNamed(name);
    };
    navigation.pushNamed = [target](const QString &name) {
        if (target)
            target->pushNamed(name);
    };
    // With the router gone this is false, so a caller that asks before popping sees nothing to go
    // back to.
    navigation.canPop = [target] { return target && target->canPop(); };
    navigation.pop = [target] {
        if (target)
            target->pop();
    };
    return navigation;
}

void fetchProfile()
{
    ServiceLocator &locator = serviceLocator();
    // A missing bloc costs a log line and nothing else: the caller gets no result or error either
    // way.
    if (!locator.isRegistered<UserProfileBloc>()) {
        appLog().error(QStringLiteral("AppAuthContext: no UserProfileBloc registered, the profile is not fetched"));
        return;
    }
    locator.get<UserProfileBloc>().add(UserProfileFetchEvent{});
}

// Every way in (sign-in, sign-up, a password reset) goes through the session's one door.
QCoro::Task<> signInThroughSession(SignedInUser user, std::chrono::milliseconds pause)
{
    // The shared pointer lives in the coroutine's frame, so the session object stays alive until
    // the sign-in ends, even if the locator drops it meanwhile.
    const std::shared_ptr<SessionLifecycle> sessions = serviceLocator().getShared<SessionLifecycle>();
    co_await sessions->signIn(std::move(user), pause);
}

} // namespace

AuthPageContext appAuthPageContext(Router &router)
{
    AuthPageContext context;
    const std::shared_ptr<SecureStorage> storage = secureStorage();
    // Must be set before the next line passes it to AuthService; the other way round the service
    // would be given an empty function.
    context.signIn = &signInThroughSession;
    context.auth = std::make_shared<AuthService>(storage, context.signIn);
    context.users = std::make_shared<UserService>(storage);
    context.recovery = std::make_shared<PasswordRecoveryService>();
    context.fetchProfile = &fetchProfile;
    context.imageCache = []() -> std::shared_ptr<NetworkImageCache> {
        ServiceLocator &locator = serviceLocator();
        return locator.isRegistered<NetworkImageCache>() ? locator.getShared<NetworkImageCache>() : nullptr;
    };
    context.navigation = routerNavigation(router);
    context.feedback.errorDialog = &showErrorDialog;
    context.feedback.responseError = &showResponseError;
    // Wrapped in a lambda, unlike the two dialogs, because the toast kind has to be translated
    // first.
    context.feedback.toast
        = [](QWidget *where, const QString &title, AuthToastKind kind, std::chrono::milliseconds duration) {
              showToast(where, title, toastKind(kind), duration);
          };
    return context;
}
