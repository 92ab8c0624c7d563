/*
 * Gives a settings page real services and state holders over an in-memory store, and replaces what
 * leaves the page with records. A test prepares the fixture's fields, builds the page from
 * context(), acts on it with retype or clicks, and reads navigations, picks, signOuts or the
 * overlays. Delayed calls pile up until the test runs them with runDelayed. The fixture must
 * outlive the pages and stay in place, since the functions in the context point back to it.
 */
#pragma once

// Shared fixture of the settings page tests: the in-process HTTP fake as the
// backend, the profile and games state holders, and the pages' navigation,
// sign-out, delayed calls and file picks recorded as the user would see them.

#include "blocs/games/player_games_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "page_test_kit.h"

#include "components/animation/entry_fade.h"
#include "components/feedback/alert_dialog.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/toast.h"
#include "components/forms/form_text_input.h"
#include "components/style/app_theme.h"
#include "platform/app_config.h"
#include "screens/settings/settings_context.h"
#include "services/reports_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/fake_rest_server.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <vector>

namespace settingskit {

using namespace pagekit;

struct Delayed {
    std::chrono::milliseconds delay;
    // Becomes null when the object is destroyed, which is how runDelayed knows to skip the call.
    QPointer<QObject> context;
    std::function<void()> call;
};

inline QJsonObject userJson(const QString &name = QStringLiteral("Ana"))
{
    return QJsonObject{{"_id", "user-7"},
                       {"name", name},
                       {"username", "ana1"},
                       {"email", "ana@example.com"},
                       {"platforms", QJsonArray{187, 4}},
                       {"image", ""},
                       {"thumb", ""},
                       {"availability", 0},
                       {"notifications", 0}};
}

// Everything the pages did that the user would notice, and the profile they start from.
class Fixture
{
public:
    Fixture()
        : store(std::make_shared<kit::MemorySecureStore>())
    {
        // The token is in the store before any service is built over it.
        store->values = {{QStringLiteral("token"), kit::storedToken}};
        users = std::make_shared<UserService>(store);
        profile = std::make_shared<UserProfileBloc>(users);
        playerGames = std::make_shared<PlayerGamesBloc>();
        profile->add(UserProfileSetEvent{UserProfile::fromJson(userJson())});
    }

    SettingsPageContext context()
    {
        SettingsPageContext c;
        c.users = users;
        // A new service for each context, but over the same store as the user service, so both see
        // one token.
        c.reports = std::make_shared<ReportsService>(store);
        c.profile = profile;
        c.playerGames = playerGames;
        // Kept as text in one list, so the order across the three kinds shows: "push /a" and then
        // "pop".
        c.navigation.go = [this](const QString &l) { navigations << QStringLiteral("go ") + l; };
        c.navigation.push = [this](const QString &l) { navigations << QStringLiteral("push ") + l; };
        c.navigation.pop = [this] { navigations << QStringLiteral("pop"); };
        c.signOut = [this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        };
        c.delayed = [this](std::chrono::milliseconds d, QObject *context, std::function<void()> call) {
            delayed.push_back(Delayed{d, context, std::move(call)});
        };
        c.pickImage = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            ++picks;
            std::optional<QString> next;
            // Answers are taken from the front, one a pick. With {nullopt, path} the first pick is
            // cancelled and the second gets the path; once the queue is empty, picks are cancelled
            // again. Cancelled picks count in picks as well.
            if (!pickResults.empty()) {
                next = pickResults.front();
                pickResults.pop_front();
            }
            co_return next;
        };
        // Taken at this point, so a test sets the folder before it asks for the context.
        c.uploadFolder = uploadFolder;
        return c;
    }

    // Runs the pending delayed calls whose context still exists: the fake clock.
    void runDelayed()
    {
        std::vector<Delayed> due;
        // The list is emptied before anything runs, so a call that asks for another delayed call
        // does not change the vector being walked; the new one waits for the next runDelayed. The
        // delays are not compared: everything pending runs, in the order asked for, and a test
        // that cares about a delay reads it from delayed first.
        due.swap(delayed);
        for (Delayed &entry : due) {
            if (entry.context)
                entry.call();
        }
    }

    std::shared_ptr<kit::MemorySecureStore> store;
    std::shared_ptr<UserService> users;
    std::shared_ptr<UserProfileBloc> profile;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    QStringList navigations;
    std::vector<Delayed> delayed;
    std::deque<std::optional<QString>> pickResults; // none: the user cancels
    int picks = 0;
    int signOuts = 0;
    QString uploadFolder;
};

// Clears the field and types, as a user does.
inline void retype(QWidget *root, const QString &field, const QString &text)
{
    QLineEdit *line = edit(root, field);
    QTest::mouseClick(line, Qt::LeftButton);
    line->setFocus(Qt::MouseFocusReason);
    line->selectAll();
    // A separate key press empties the field, so an empty text clears it too, although keyClicks
    // then types nothing.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

inline void showPage(QWidget *page)
{
    page->resize(1280, 900);
    page->show();
    page->activateWindow();
    // Key presses and focus need an active window. A failed QVERIFY returns from this helper only,
    // and the calling test runs on.
    QVERIFY(QTest::qWaitForWindowActive(page));
}

// Plain values, still readable after the toast itself is gone.
struct ShownToast {
    QString title;
    ToastKind kind;
    std::chrono::milliseconds duration;
};

inline QList<ShownToast> toasts(QWidget *page)
{
    QList<ShownToast> shown;
    for (Toast *toast : OverlayHost::of(page).toasts())
        shown.append(ShownToast{toast->title(), toast->kind(), toast->duration()});
    return shown;
}

// The messages of the open error dialogs, oldest first.
inline QStringList errorDialogs(QWidget *page)
{
    QStringList messages;
    for (ModalBarrier *modal : OverlayHost::of(page).modals()) {
        // A dialog on its way out can still be among the modals, so those closing are left out.
        if (auto *alert = qobject_cast<AlertDialog *>(modal); alert && !alert->isClosing())
            messages << alert->message();
    }
    return messages;
}

inline void closeOverlays(QWidget *page)
{
    for (ModalBarrier *modal : OverlayHost::of(page).modals())
        modal->done(ModalBarrier::dismissed);
    for (Toast *toast : OverlayHost::of(page).toasts())
        toast->dismiss();
}

} // namespace settingskit
