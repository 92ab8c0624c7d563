/*
 * Collects a user name and password and runs the sign-in as a coroutine. The button, Enter in the
 * password field and outside callers meet in submit(), which spawns submitLogin(). That hands the
 * request to submitForm(), then sorts the result: no reply ends it, an error reply goes to the
 * feedback, and success fetches the profile before going to the root location.
 */
#include "screens/auth/login_form.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_submission.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace validation;

LoginForm::LoginForm(const AuthPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_form(new AppForm(this))
    , m_username(new FormTextInput(QStringLiteral("username"), m_form, this))
    , m_password(new FormTextInput(QStringLiteral("password"), m_form, this))
    , m_submit(new SubmitButton({}, this))
{
    focusFirstFieldOnOpen(this, m_username);
    setObjectName(QStringLiteral("login_form"));
    m_username->setPrefixIcon(AppIcon::personOutline);
    m_username->setInputAction(FormTextInput::InputAction::next);
    // Removes plain spaces wherever they stand, so "ana b" becomes "anab". The password has no
    // such transform, since a space may belong to it.
    m_username->setValueTransform([](const QString &text) { return QString(text).remove(u' '); });
    m_password->setPrefixIcon(AppIcon::lockOutline);
    m_password->setPassword(true);
    m_password->setInputAction(FormTextInput::InputAction::done);
    connect(m_password, &FormTextInput::submitted, this, [this] { submit(); });
    m_submit->setObjectName(QStringLiteral("login_submit"));
    m_submit->setOnPressed([this] { submit(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_username);
    layout->addSpacing(style::spacing::ml);
    layout->addWidget(m_password);
    layout->addSpacing(style::spacing::ml);
    layout->addWidget(m_submit);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void LoginForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_username->setLabel(texts.form().input().usernameEmail());
    // The validators carry their message text, so they are rebuilt with each change of language,
    // not just the labels.
    m_username->setValidator(requiredRule(requiredMessage(texts)));
    m_password->setLabel(texts.register_().password());
    m_password->setValidator(
        compose({requiredRule(requiredMessage(texts)), maxLengthRule(40, passwordLengthMessage(texts))}));
    m_submit->setLabel(texts.header().login());
}

void LoginForm::setBusy(bool busy)
{
    // The flag and the button's loading state change together; submitLogin() passes the flag on as
    // the test for a sign-in already running.
    m_busy = busy;
    m_submit->setLoading(busy);
}

void LoginForm::submit()
{
    spawn(submitLogin(), QStringLiteral("LoginForm"));
}

QCoro::Task<> LoginForm::submitLogin()
{
    // A copy in the coroutine's own frame, so the callbacks stay usable after a suspension even if
    // the form has gone.
    const AuthPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("LoginForm: sign-in failed: "));
    const auto showFailure = [this, context](std::exception_ptr failure) {
        if (context.feedback.errorDialog)
            context.feedback.errorDialog(this, describeException(failure));
    };
    steps.failed = showFailure;
    // The shared pointer, captured below, keeps the service alive for as long as the request's
    // callable exists.
    const std::shared_ptr<const AuthService> auth = context.auth;
    QCoro::Task<std::optional<QJsonObject>> submitting = submitForm<QJsonObject>(std::move(steps), [this, auth] {
        const QVariantList values = m_form->orderedValues();
        // Values go by position, user name first and password second; the order of the fields in
        // the form must stay that way.
        return auth->signIn(values.value(0).toString(), values.value(1).toString());
    });
    const std::optional<QJsonObject> reply = co_await std::move(submitting);
    if (!reply)
        co_return;
    // The presence of the key decides; its value is not looked at here.
    if (reply->contains(QStringLiteral("error"))) {
        if (context.feedback.responseError)
            context.feedback.responseError(this, *reply);
        co_return;
    }
    // The steps after sign-in can fail as well; they are answered like the request.
    const AliveCheck alive(this);
    try {
        if (context.fetchProfile)
            context.fetchProfile();
        if (context.navigation.go)
            context.navigation.go(QString::fromLatin1(routes::root));
    } catch (...) {
        logFailure(QStringLiteral("LoginForm: sign-in failed: "), std::current_exception(), AppLogger::Level::warning);
        if (alive)
            showFailure(std::current_exception());
    }
}
