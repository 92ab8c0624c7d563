/*
 * Lets the user change a copy of the profile's platform list and saves it on request. The selector
 * and save() share m_selection, so the widget never has to be asked for the choice. A press on the
 * button spawns saveUserPlatforms(), which sends the list and, once the server accepts it, updates
 * the profile bloc and reloads the games. The save may finish after the page is gone, so the
 * coroutine keeps its own copy of the context and tests that the page still exists before it
 * touches a widget.
 */
#include "screens/settings/user_platforms_page.h"
#include "platform/alive_check.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/forms/first_field_focus.h"
#include "components/platforms/platform_selector.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "services/service_error.h"
#include "services/user_service.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr std::chrono::milliseconds emptyToast{2000};
constexpr std::chrono::milliseconds outcomeToast{3000};
constexpr std::chrono::milliseconds buttonDelay{1000};

// A context without a profile bloc gives an empty list, so the page then starts with no platform
// selected.
QList<int> profilePlatforms(const SettingsPageContext &context)
{
    return context.profile ? context.profile->state().platforms : QList<int>{};
}

} // namespace

UserPlatformsPage::UserPlatformsPage(const SettingsPageContext &context, QWidget *parent)
    : SettingsScrollPage(new QWidget, parent)
    , m_context(context)
    , m_selection(profilePlatforms(context))
{
    setObjectName(QStringLiteral("user_platforms_page"));
    m_selector = new PlatformSelector(&m_selection, content());
    focusFirstFieldOnOpen(this, m_selector);
    m_submit = new SubmitButton(appTexts().profile().userPage().update(), content());
    m_submit->setObjectName(QStringLiteral("platforms_submit"));
    m_submit->setOnPressed([this] { save(); });
    auto *buttonBox = new QWidget(content());
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(style::spacing::s, style::spacing::s, style::spacing::s, style::spacing::s);
    buttonLayout->addWidget(m_submit);
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_selector);
    layout->addWidget(buttonBox);
    // The button shows a second after the page, once the cards have faded in.
    if (!EntryFade::instant())
        fadeInContainer(buttonBox, buttonDelay);
    // The label is a plain string fixed when the button is made, so it has to be set again when
    // the language changes.
    followLanguage(this, [this] { m_submit->setLabel(appTexts().profile().userPage().update()); });
}

void UserPlatformsPage::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

void UserPlatformsPage::save()
{
    spawn(saveUserPlatforms(), QStringLiteral("UserPlatformsPage"));
}

QCoro::Task<> UserPlatformsPage::saveUserPlatforms()
{
    // save() is public and can be called without the button, so the flag is tested here too: a
    // second call during a running save ends without sending.
    if (m_busy)
        co_return;
    // An empty choice is refused before the page turns busy, so this early return has nothing to
    // undo.
    if (m_selection.isEmpty()) {
        showErrorToast(this, appTexts().form().validations().selectPlatforms(), emptyToast);
        co_return;
    }
    setBusy(true);
    QJsonArray ids;
    // std::as_const keeps the range loop from detaching the list, which could copy it.
    for (int id : std::as_const(m_selection))
        ids.append(id);
    const QJsonObject body{{QStringLiteral("platforms"), ids}};
    // Copied into the coroutine's frame: m_context goes with the page, but the service and the
    // blocs are still needed after the wait.
    const SettingsPageContext context = m_context;
    const AliveCheck alive(this);
    try {
        QCoro::Task<QJsonObject> call = context.users->updateUserFields(body);
        const QJsonObject reply = co_await std::move(call);
        // A call that returns normally can still carry "error": true. That counts as a refusal, so
        // neither bloc is touched.
        if (reply.value(QStringLiteral("error")).toBool()) {
            if (alive)
                showErrorToast(this, appTexts().profile().userPage().errors().errorUpdating(), outcomeToast);
        } else {
            // Only what the server accepted changes anything here.
            if (context.profile)
                context.profile->add(UserProfileSetEvent{UserProfile::fromJson(reply)});
            // The reset is added before the load, so the games held for the former platforms are
            // dropped before new ones are asked for.
            if (context.playerGames) {
                context.playerGames->add(ResetPlayerGames{});
                context.playerGames->add(LoadPlayerGames{});
            }
            if (alive)
                showSuccessToast(this, appTexts().profile().platformsPage().success(), outcomeToast);
        }
    } catch (...) {
        // The text is taken inside the handler because std::current_exception() holds the failure
        // only there.
        const QString text = failureText(std::current_exception());
        if (alive)
            showErrorDialog(this, text);
    }
    // Reached after success, refusal and exception alike, so the button does not stay in its
    // loading state.
    if (alive)
        setBusy(false);
}
