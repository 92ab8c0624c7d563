/*
 * Collects the account data of a sign-up and lets the user on to the platforms only after the
 * backend has checked the user name and e-mail. Submitting runs the form's validation and the
 * check in one coroutine, which keeps a snapshot of the values it sent. When the check passes, the
 * form reports the step as passed, writes the snapshot into the request it shares with its owner
 * and then asks for the platforms to be shown. An edit, an invalid form, a failure or a refusal
 * reports the step as not passed.
 */
#include "screens/auth/register_form.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "components/text/plain_text.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace validation;
using namespace std::chrono_literals;

// The request belongs to the caller and is written through this pointer without a null test, so it
// must be valid for as long as a submission can finish. The two callbacks may be empty, as each
// call tests them first. The field names given to the inputs, such as "username", are the keys
// under which a submission later reads the values.
RegisterForm::RegisterForm(const AuthPageContext &context, RegisterRequest *request, StepChanged onAccountStepChanged,
                           ShowPlatforms showPlatforms, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_request(request)
    , m_onAccountStepChanged(std::move(onAccountStepChanged))
    , m_showPlatforms(std::move(showPlatforms))
    , m_form(new AppForm(this))
    , m_title(new AnimatedTitle)
    , m_name(new FormTextInput(QStringLiteral("name"), m_form))
    , m_username(new FormTextInput(QStringLiteral("username"), m_form))
    , m_email(new FormTextInput(QStringLiteral("email"), m_form))
    , m_password(new FormTextInput(QStringLiteral("password"), m_form))
    , m_submit(new SubmitButton)
    , m_haveAccount(new PlainText)
    , m_loginLink(new LinkButton({}, style::plainTextButtonStyle))
{
    focusFirstFieldOnOpen(this, m_name);
    setObjectName(QStringLiteral("register_form"));
    m_title->setObjectName(QStringLiteral("register_title"));
    m_name->setPrefixIcon(AppIcon::abc);
    m_username->setPrefixIcon(AppIcon::accountCircle);
    m_email->setPrefixIcon(AppIcon::mailOutline);
    m_email->setKeyboardType(FormTextInput::KeyboardType::emailAddress);
    m_password->setPrefixIcon(AppIcon::lockOutline);
    m_password->setPassword(true);
    m_password->setInputAction(FormTextInput::InputAction::done);
    connect(m_password, &FormTextInput::submitted, this, [this] { submit(); });
    // A passed check is undone by any edit, the user name's included, so an
    // account never gets values the user no longer sees.
    for (FormTextInput *field : {m_name, m_username, m_email, m_password}) {
        // This reports false on every change, even if no check has passed yet, so the receiver has
        // to accept repeated calls with the same value.
        connect(field, &FormTextInput::changed, this, [this] {
            if (m_onAccountStepChanged)
                m_onAccountStepChanged(false);
        });
    }
    m_submit->setObjectName(QStringLiteral("register_next"));
    m_submit->setOnPressed([this] { submit(); });
    m_haveAccount->setWordWrap(false);
    m_haveAccount->setFadeIn(400ms);
    m_haveAccount->setColour(style::withOpacity(style::colour::white, 0.8));
    m_loginLink->setObjectName(QStringLiteral("register_login"));
    m_loginLink->setTextFont(style::bodyFont(style::fontSize::body, QFont::Bold));
    m_loginLink->setTextColour(QColor::fromRgba(style::colour::blue));
    m_loginLink->setFadeIn(450ms);
    connect(m_loginLink, &QAbstractButton::clicked, this, [this] {
        if (m_context.navigation.pushNamed)
            m_context.navigation.pushNamed(QString::fromLatin1(routes::names::login));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacing(style::spacing::large);
    // The fields are laid out in the order of this list, each followed by the same gap, so the
    // last gap also separates the password from the button.
    for (FormTextInput *field : {m_name, m_username, m_email, m_password}) {
        layout->addWidget(field);
        layout->addSpacing(style::spacing::l);
    }
    layout->addWidget(m_submit);
    layout->addSpacing(style::spacing::xl);
    auto *row = new QHBoxLayout;
    row->setSpacing(style::spacing::xs);
    row->addStretch(1);
    row->addWidget(m_haveAccount);
    row->addWidget(m_loginLink);
    row->addStretch(1);
    layout->addLayout(row);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

// Each validator is built anew with the current language's messages, as the rules hold finished
// text. The limits appear twice, once in the rule and once in its message, and have to be changed
// together: a limit of 20 in maxLengthRule needs the same 20 in maxLengthMessage.
void RegisterForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_title->setText(texts.register_().title());
    m_name->setLabel(texts.form().input().name());
    m_name->setValidator(compose({requiredRule(requiredMessage(texts)), minLengthRule(1, minLengthMessage(texts, 1)),
                                  maxLengthRule(20, maxLengthMessage(texts, 20))}));
    m_username->setLabel(texts.form().input().username());
    m_username->setValidator(compose({requiredRule(requiredMessage(texts)), usernameRule(usernameMessage(texts)),
                                      maxLengthRule(20, maxLengthMessage(texts, 20))}));
    m_email->setLabel(texts.form().input().email());
    m_email->setValidator(compose({requiredRule(requiredMessage(texts)), emailRule(emailMessage(texts))}));
    m_password->setLabel(texts.form().input().password());
    m_password->setValidator(
        compose({requiredRule(requiredMessage(texts)), minLengthRule(6, minLengthMessage(texts, 6)),
                 maxLengthRule(40, passwordLengthMessage(texts))}));
    m_submit->setLabel(texts.register_().next());
    m_haveAccount->setText(texts.register_().subtitle());
    m_loginLink->setLabel(texts.register_().subLogin());
}

void RegisterForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

void RegisterForm::submit()
{
    spawn(submitRegisterAccount(), QStringLiteral("RegisterForm"));
}

QCoro::Task<> RegisterForm::submitRegisterAccount()
{
    // Focus is dropped before the form is submitted. The busy test keeps a repeated press during a
    // running check from taking the focus out of a field the user has gone back to.
    if (QWidget *focused = focusWidget(); focused && !m_busy)
        focused->clearFocus();
    const AuthPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("RegisterForm: name check failed: "));
    // An invalid form takes back an earlier pass, so the platforms cannot be reached with fields
    // that no longer validate.
    steps.invalid = [this] {
        if (m_onAccountStepChanged)
            m_onAccountStepChanged(false);
    };
    // A check that could not be completed counts as not passed. The step is taken back first, so
    // the state is already right when the error dialog opens.
    steps.failed = [this, context](std::exception_ptr failure) {
        if (m_onAccountStepChanged)
            m_onAccountStepChanged(false);
        if (context.feedback.errorDialog)
            context.feedback.errorDialog(this, describeException(failure));
    };
    const std::shared_ptr<const AuthService> auth = context.auth;
    // The account takes the values that were checked, not what is typed during the wait.
    QVariantMap checked;
    QCoro::Task<std::optional<QJsonObject>> submitting
        = submitForm<QJsonObject>(std::move(steps), [this, auth, &checked] {
              // One read of the form serves both the check and the account. The snapshot is
              // captured by reference, which works because it sits in this coroutine's frame and
              // the submission is awaited before the frame goes away.
              checked = m_form->values();
              return auth->userExists(checked.value(QStringLiteral("username")).toString(),
                                      checked.value(QStringLiteral("email")).toString());
          });
    const std::optional<QJsonObject> reply = co_await std::move(submitting);
    if (!reply)
        co_return;
    // In this reply a message key marks a refusal, for instance a user name that is taken. The
    // request is left untouched then, and a reply without that key is a pass.
    if (reply->contains(QStringLiteral("message"))) {
        if (m_onAccountStepChanged)
            m_onAccountStepChanged(false);
        if (context.feedback.responseError)
            context.feedback.responseError(this, *reply);
        co_return;
    }
    // The pass has to be reported before the platforms are shown: RegisterPage sends its pager
    // back to the first page if it arrives at the second while the flag is still false.
    if (m_onAccountStepChanged)
        m_onAccountStepChanged(true);
    // Only the account fields are written. Platforms already chosen in the shared request survive
    // a trip back to this form and a second check.
    m_request->name = checked.value(QStringLiteral("name")).toString();
    m_request->username = checked.value(QStringLiteral("username")).toString();
    m_request->email = checked.value(QStringLiteral("email")).toString();
    m_request->password = checked.value(QStringLiteral("password")).toString();
    if (m_showPlatforms)
        m_showPlatforms();
}
