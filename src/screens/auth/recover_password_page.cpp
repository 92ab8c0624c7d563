/*
 * Takes an e-mail address, asks the recovery service to send the mail and reports the outcome
 * through the page's feedback callbacks. The page supplies only the title and the centred
 * placement, while the form inside it owns the field, the busy state and the request. Both the
 * field's submit key and the button start the same coroutine. A thrown failure becomes an error
 * toast, a reply with an error goes to the response dialog callback, and anything else counts as
 * sent.
 */
#include "screens/auth/recover_password_page.h"
#include "platform/alive_check.h"

#include "components/buttons/submit_button.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "services/password_recovery_service.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace validation;
using namespace std::chrono_literals;

namespace {
// Wide windows keep the form at a readable width.
constexpr int kFormMaxWidth = 560;
} // namespace

RecoverPasswordForm::RecoverPasswordForm(const AuthPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_form(new AppForm(this))
    , m_email(new FormTextInput(QStringLiteral("email"), m_form))
    , m_submit(new SubmitButton)
{
    focusFirstFieldOnOpen(this, m_email);
    setObjectName(QStringLiteral("recover_password_form"));
    m_email->setKeyboardType(FormTextInput::KeyboardType::emailAddress);
    m_email->setPrefixIcon(AppIcon::mailOutline);
    m_email->setAutovalidateMode(FormTextInput::AutovalidateMode::onUnfocus);
    m_email->setInputAction(FormTextInput::InputAction::done);
    connect(m_email, &FormTextInput::submitted, this, [this] { submit(); });
    m_submit->setObjectName(QStringLiteral("recover_submit"));
    m_submit->setOnPressed([this] { submit(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_email);
    layout->addSpacing(style::spacing::xl);
    layout->addWidget(m_submit);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

// The validator is replaced together with the label, because its message is fixed text in the
// language that was current when the rule was made.
void RecoverPasswordForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_email->setLabel(texts.register_().email());
    // The e-mail rule alone: an empty value gets the invalid-address message.
    m_email->setValidator(emailRule(emailMessage(texts)));
    m_submit->setLabel(texts.recoverPassword().recoverPassword());
}

void RecoverPasswordForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

// A QCoro task starts at once, so the coroutine runs inside this call up to its first suspension.
// The caller gets no result; the outcome shows only through the busy state and the feedback
// callbacks.
void RecoverPasswordForm::submit()
{
    spawn(submitRecoverPassword(), QStringLiteral("RecoverPasswordForm"));
}

QCoro::Task<> RecoverPasswordForm::submitRecoverPassword()
{
    const AuthPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("RecoverPasswordForm: recovery mail failed: "));
    // The handler keeps its own copy of the context, as the steps object that holds it is moved
    // into the submission.
    steps.failed = [this, context](std::exception_ptr failure) {
        if (context.feedback.toast)
            context.feedback.toast(this, describeException(failure), AuthToastKind::error, 5s);
    };
    // The shared pointer in the coroutine frame keeps the service alive while its request is
    // running.
    const std::shared_ptr<const PasswordRecoveryService> recovery = context.recovery;
    QCoro::Task<std::optional<QJsonValue>> submitting = submitForm<QJsonValue>(std::move(steps), [this, recovery] {
        return recovery->sendRecoveryEmail(m_form->orderedValues().value(0).toString());
    });
    const std::optional<QJsonValue> reply = co_await std::move(submitting);
    if (!reply)
        co_return;
    // The reply may be any JSON value. A plain true or an object without an error key passes as
    // success, and only an object with that key is a refusal.
    if (reply->isObject() && reply->toObject().contains(QStringLiteral("error"))) {
        if (context.feedback.responseError)
            context.feedback.responseError(this, reply->toObject());
        co_return;
    }
    // Reached on success alone: after a refusal the function has already returned, so the typed
    // address stays in the field for another try.
    m_form->reset();
    if (context.feedback.toast)
        context.feedback.toast(this, appTexts().recoverPassword().emailSended(), AuthToastKind::standard, 5s);
}

RecoverPasswordPage::RecoverPasswordPage(const AuthPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_title(new AnimatedTitle)
{
    setObjectName(QStringLiteral("recover_password_page"));
    m_title->setObjectName(QStringLiteral("recover_title"));
    auto *form = new RecoverPasswordForm(context);
    form->setMaximumWidth(kFormMaxWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::s, style::spacing::s, style::spacing::s, style::spacing::s);
    layout->setSpacing(0);
    layout->addSpacing(style::spacing::xl);
    layout->addWidget(m_title);
    layout->addSpacing(style::spacing::xl);
    // The row is shared 1:10:1 until the form meets its maximum width. A row of 480 gives the form
    // about 400 and each side 40; at 1200 the form's share would be 1000, so it stops at 560 and
    // each side takes about 320.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(form, 10);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void RecoverPasswordPage::retranslate()
{
    m_title->setText(appTexts().recoverPassword().title());
}
