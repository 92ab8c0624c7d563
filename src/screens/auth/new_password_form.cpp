/*
 * Sets a new password with the token of a reset link, then signs the user in and sends them home.
 * The submit key of the field and the button both end in submit(), which spawns one coroutine that
 * carries the whole sequence: the form submission, the reading of the reply, the sign-in, a toast
 * and a delayed navigation. Each step runs only if the one before it gave a usable result.
 * Refusals, whether thrown as an HttpError or returned as a reply with an error, meet in
 * refused(), which hands them to the page's feedback callback.
 */
#include "screens/auth/new_password_form.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "services/service_error.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace validation;
using namespace std::chrono_literals;

namespace {

// The body of a refused request when it is a JSON object with a message:
// the server's own words, which the dialog translates.
std::optional<QJsonObject> refusalBody(const HttpError &error)
{
    // An HttpError may carry no response, so that is tested before its data is read.
    if (!error.response() || !error.response()->data.isObject())
        return std::nullopt;
    const QJsonObject body = error.response()->data.toObject();
    // A body {"message": "x"} is returned whole, while {"code": 4} gives nullopt and leaves the
    // caller to use the error's own message.
    if (!body.contains(QStringLiteral("message")))
        return std::nullopt;
    return body;
}

} // namespace

// The inputs receive m_form in the initializer list, so m_form has to be declared before them in
// the class. The button is made without a parent and becomes a child of this widget when the
// layout takes it.
NewPasswordForm::NewPasswordForm(const AuthPageContext &context, const QString &token, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_token(token)
    , m_form(new AppForm(this))
    , m_password(new FormTextInput(QStringLiteral("password"), m_form))
    , m_submit(new SubmitButton)
{
    focusFirstFieldOnOpen(this, m_password);
    setObjectName(QStringLiteral("new_password_form"));
    m_password->setPrefixIcon(AppIcon::lockOutline);
    m_password->setPassword(true);
    m_password->setInputAction(FormTextInput::InputAction::done);
    connect(m_password, &FormTextInput::submitted, this, [this] { submit(); });
    m_submit->setObjectName(QStringLiteral("update_password"));
    m_submit->setOnPressed([this] { submit(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_password);
    layout->addSpacing(style::spacing::ml);
    layout->addWidget(m_submit);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

// Runs once from the constructor and again through followLanguage. The validators are rebuilt
// along with the labels because each rule holds its message as text made in the language of that
// moment. A password of 5 characters falls under the minimum of 6, one of 41 goes over the maximum
// of 40.
void NewPasswordForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_password->setLabel(texts.form().input().newPassword());
    m_password->setValidator(
        compose({requiredRule(requiredMessage(texts)), minLengthRule(6, minLengthMessage(texts, 6)),
                 maxLengthRule(40, passwordLengthMessage(texts))}));
    m_submit->setLabel(texts.form().buttons().updatePassword());
}

void NewPasswordForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

void NewPasswordForm::submit()
{
    spawn(submitNewPassword(), QStringLiteral("NewPasswordForm"));
}

void NewPasswordForm::refused(const QJsonObject &reply)
{
    if (m_context.feedback.responseError)
        m_context.feedback.responseError(this, reply);
}

QCoro::Task<> NewPasswordForm::submitNewPassword()
{
    // The copy lives in the coroutine frame, so the callbacks can be read after a suspension
    // without going through the widget.
    const AuthPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("NewPasswordForm: password update failed: "));
    // The exception arrives as a pointer, and rethrowing it here lets the handlers choose by type.
    // Only an HttpError leads on to refused().
    steps.failed = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError &error) {
            // A refusal with a body shows the server's message; anything else has
            // only the failure's own words, which no server code matches.
            if (const std::optional<QJsonObject> body = refusalBody(error)) {
                refused(*body);
            } else {
                // With an empty error message the reply stays an empty object, and the callback is
                // still called with it.
                QJsonObject reply;
                if (!error.message().isEmpty())
                    reply.insert(QStringLiteral("message"), error.message());
                refused(reply);
            }
        } catch (...) {
        }
    };
    const std::shared_ptr<const AuthService> auth = context.auth;
    QCoro::Task<std::optional<QJsonObject>> submitting
        = submitForm<QJsonObject>(std::move(steps), [this, auth, resetToken = m_token] {
              const QString password = m_form->orderedValues().value(0).toString();
              return auth->updatePassword(QJsonObject{{QStringLiteral("password"), password}}, resetToken);
          });
    const std::optional<QJsonObject> reply = co_await std::move(submitting);
    if (!reply)
        co_return;
    // The error key is tested before the token, so a reply that held both would count as a refusal
    // and sign nobody in.
    if (reply->contains(QStringLiteral("error"))) {
        refused(*reply);
        co_return;
    }
    if (!reply->contains(QStringLiteral("token"))) {
        // Neither a refusal nor a token: say so instead of spinning for ever.
        appLog().warning(QStringLiteral("NewPasswordForm: the password reply holds neither an error nor a token"));
        if (context.feedback.errorDialog)
            context.feedback.errorDialog(this, appTexts().errors().server().unknown());
        co_return;
    }
    // The reply's token signs the user in; the link's token is spent.
    const AliveCheck alive(this);
    // The alive check above is made before the sign-in is awaited, since the form may be destroyed
    // during that wait.
    const SignedInUser user = signedInUserFrom(*reply);
    if (context.signIn) {
        std::exception_ptr failure;
        try {
            QCoro::Task<> signIn = context.signIn(user, std::chrono::milliseconds(0));
            co_await std::move(signIn);
        } catch (...) {
            // The exception is only stored here and is handled after the try block.
            failure = std::current_exception();
        }
        // A failed sign-in ends the sequence with a log entry, so neither the success toast nor
        // the move home follows it. Logging does not touch the widget and can come before the
        // alive check.
        if (failure) {
            logFailure(QStringLiteral("NewPasswordForm: signing in failed: "), failure, AppLogger::Level::warning);
            co_return;
        }
    }
    if (!alive)
        co_return;
    if (context.feedback.toast)
        context.feedback.toast(this, appTexts().recoverPassword().passwordUpdated(), AuthToastKind::standard, 5s);
    // The delayed callback gets its own copy of the navigation, because this coroutine has
    // finished by the time the two seconds are over.
    const AuthNavigation navigation = context.navigation;
    context.delayed(2s, this, [navigation] {
        if (navigation.go)
            navigation.go(QString::fromLatin1(routes::homeUser));
    });
}
