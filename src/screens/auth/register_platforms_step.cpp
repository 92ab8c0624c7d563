/*
 * Lets the user pick platforms and sends the finished sign-up request. The selector works on the
 * platform list inside the shared request, so the submit step reads the choice from there without
 * asking the selector. One coroutine refuses an empty choice, sends a copy of the request, and
 * then either shows the server's refusal or goes to the root route.
 */
#include "screens/auth/register_platforms_step.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "components/buttons/submit_button.h"
#include "components/i18n/language_follower.h"
#include "components/platforms/platform_selector.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QPointer>
#include <QVBoxLayout>

// The selector gets a pointer into the request, so the request must be valid here and has to
// outlive the selector's use of it.
RegisterPlatformsStep::RegisterPlatformsStep(const AuthPageContext &context, RegisterRequest *request, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_request(request)
    , m_selector(new PlatformSelector(&request->platforms))
    , m_submit(new SubmitButton)
{
    setObjectName(QStringLiteral("register_platforms_step"));
    m_submit->setObjectName(QStringLiteral("register_sign_up"));
    m_submit->setOnPressed([this] { submit(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_selector);
    layout->addWidget(m_submit);
    layout->addSpacing(style::spacing::ml);
    // The button follows the grid; what the viewport has left stays below it.
    layout->addStretch(1);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void RegisterPlatformsStep::retranslate()
{
    m_submit->setLabel(appTexts().register_().title());
}

void RegisterPlatformsStep::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

void RegisterPlatformsStep::submit()
{
    spawn(submitRegisterPlatforms(), QStringLiteral("RegisterPlatformsStep"));
}

QCoro::Task<> RegisterPlatformsStep::submitRegisterPlatforms()
{
    // No suspension lies between this test and setBusy(true), so a second press cannot start
    // another sign-up in between.
    if (m_busy)
        co_return;
    const AuthPageContext context = m_context;
    // Tested before the busy state is set, so this early return has nothing to undo.
    if (m_request->platforms.isEmpty()) {
        if (context.feedback.errorDialog)
            context.feedback.errorDialog(this, appTexts().form().validations().selectPlatforms());
        co_return;
    }
    setBusy(true);
    const std::shared_ptr<const AuthService> auth = context.auth;
    // The copy fixes what is sent: a platform toggled during the wait changes the shared request
    // but not this sign-up.
    const RegisterRequest request = *m_request;
    const AliveCheck alive(this);
    try {
        QCoro::Task<QJsonObject> call = auth->signUp(request);
        const QJsonObject reply = co_await std::move(call);
        if (!alive)
            co_return;
        if (reply.contains(QStringLiteral("message"))) {
            if (context.feedback.responseError)
                context.feedback.responseError(this, reply);
        } else if (context.navigation.go) {
            context.navigation.go(QString::fromLatin1(routes::root));
        }
    } catch (...) {
        logFailure(QStringLiteral("RegisterPlatformsStep: sign-up failed: "), std::current_exception(),
                   AppLogger::Level::debug);
    }
    // Reached after success, refusal and failure alike. The check is repeated because the
    // navigation or the dialog above may have led to this widget's destruction.
    if (alive)
        setBusy(false);
}
