#pragma once

// Shared fixture of the signed-out page tests: the in-process HTTP fake as
// the backend, an in-memory secure store, and the page's navigation and
// feedback recorded as the user would see them.

#include "page_test_kit.h"

#include "components/animation/entry_fade.h"
#include "components/forms/form_text_input.h"
#include "components/style/app_theme.h"
#include "platform/app_config.h"
#include "screens/auth/auth_page_context.h"
#include "services/password_recovery_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/fake_rest_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace authkit {

using namespace pagekit;

struct Toast {
    QString title;
    AuthToastKind kind;
    std::chrono::milliseconds duration;
};

struct Delayed {
    std::chrono::milliseconds delay;
    QPointer<QObject> context;
    std::function<void()> call;
};

// Everything a page did that the user would notice.
class Recorder
{
public:
    QStringList navigations; // "go /", "pushNamed recover-password", ...
    QStringList errorDialogs;
    QList<QJsonObject> responseErrors;
    QList<Toast> toasts;
    std::vector<Delayed> delayed;
    int profileFetches = 0;
    int servicesStarted = 0;
    bool canPop = false;

    // Runs the pending delayed calls whose context still exists: the fake clock.
    void runDelayed()
    {
        std::vector<Delayed> due;
        due.swap(delayed);
        for (Delayed &entry : due) {
            if (entry.context)
                entry.call();
        }
    }
};

// The session's way in as the pages see it: the credentials stored, then the services counted.
inline QCoro::Task<> recordedSignIn(std::shared_ptr<kit::MemorySecureStore> store, int *servicesStarted,
                                    SignedInUser user)
{
    co_await storeSignedInUser(std::move(store), std::move(user));
    ++*servicesStarted;
}

inline AuthPageContext makeContext(Recorder &recorder, std::shared_ptr<kit::MemorySecureStore> store)
{
    AuthPageContext context;
    ServicesStarter starter = [&recorder]() -> QCoro::Task<> {
        ++recorder.servicesStarted;
        co_return;
    };
    context.auth = std::make_shared<AuthService>(store, starter, std::chrono::milliseconds(0));
    context.users = std::make_shared<UserService>(store);
    context.recovery = std::make_shared<PasswordRecoveryService>();
    context.signIn = [store, &recorder](SignedInUser user, std::chrono::milliseconds) {
        return recordedSignIn(store, &recorder.servicesStarted, std::move(user));
    };
    context.fetchProfile = [&recorder] { ++recorder.profileFetches; };
    context.navigation.go = [&recorder](const QString &l) { recorder.navigations << QStringLiteral("go ") + l; };
    context.navigation.push = [&recorder](const QString &l) { recorder.navigations << QStringLiteral("push ") + l; };
    context.navigation.goNamed
        = [&recorder](const QString &n) { recorder.navigations << QStringLiteral("goNamed ") + n; };
    context.navigation.pushNamed
        = [&recorder](const QString &n) { recorder.navigations << QStringLiteral("pushNamed ") + n; };
    context.navigation.canPop = [&recorder] { return recorder.canPop; };
    context.navigation.pop = [&recorder] { recorder.navigations << QStringLiteral("pop"); };
    context.feedback.errorDialog = [&recorder](QWidget *, const QString &m) { recorder.errorDialogs << m; };
    context.feedback.responseError = [&recorder](QWidget *, const QJsonObject &r) { recorder.responseErrors << r; };
    context.feedback.toast = [&recorder](QWidget *, const QString &t, AuthToastKind k, std::chrono::milliseconds d) {
        recorder.toasts.append(Toast{t, k, d});
    };
    context.delayed = [&recorder](std::chrono::milliseconds d, QObject *c, std::function<void()> call) {
        recorder.delayed.push_back(Delayed{d, c, std::move(call)});
    };
    return context;
}

// Clicks into the field and types, as a user does.
inline void type(QWidget *root, const QString &field, const QString &text)
{
    QLineEdit *line = edit(root, field);
    QTest::mouseClick(line, Qt::LeftButton);
    line->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(line, text);
}

// Shows the page as the active window, so focus moves as it does for a user.
inline void showPage(QWidget *page)
{
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
}

} // namespace authkit
