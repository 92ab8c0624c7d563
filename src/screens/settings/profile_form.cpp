/*
 * Builds the profile editor and saves it through a coroutine. The constructor fills the inputs
 * once from the profile bloc, and retranslate supplies labels, validators and choices, both at
 * construction and after a language change. The button and the e-mail input's submit signal both
 * lead to submit, which spawns submitProfile; that hands the busy flag, the focus move and the
 * error display to submitForm as callbacks. A saved profile is passed on to the profile bloc,
 * while an empty result ends the run.
 */
#include "screens/settings/profile_form.h"
#include "platform/alive_check.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/feedback/server_error_text.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "services/service_error.h"
#include "services/user_service.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace validation;

namespace {

constexpr qreal boxRadius = 24;
constexpr int headingSize = 24;
constexpr std::chrono::milliseconds updatedToast{2000};

// The server's own refusal where it sent one; anything else reads as the network's.
QJsonObject refusalOf(std::exception_ptr failure)
{
    // An exception_ptr does not show its type, so the failure is thrown again and sorted by the
    // catch clauses. A std::runtime_error, for example, lands in the catch-all and becomes a map
    // with a single message entry.
    try {
        std::rethrow_exception(failure);
    } catch (const ErrorMapError &error) {
        return error.map();
    } catch (...) {
        return QJsonObject{{QStringLiteral("message"), QLatin1String(errorcodes::networkError)}};
    }
}

} // namespace

ProfileForm::ProfileForm(const SettingsPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_form(new AppForm(this))
    , m_heading(new PlainText({}, this))
    , m_name(new FormTextInput(QStringLiteral("name"), m_form, this))
    , m_username(new FormTextInput(QStringLiteral("username"), m_form, this))
    , m_email(new FormTextInput(QStringLiteral("email"), m_form, this))
    , m_availability(new DropdownFormField(QStringLiteral("availability"), m_form, this))
    , m_submit(new SubmitButton({}, this))
{
    focusFirstFieldOnOpen(this, m_name);
    setObjectName(QStringLiteral("profile_form"));
    // Without a profile bloc a default state supplies the starting values, so the form can be
    // built either way.
    const UserProfileState profile = m_context.profile ? m_context.profile->state() : UserProfileState{};
    m_heading->setTextFont(style::bodyFont(headingSize, QFont::Bold));
    m_heading->setColour(Qt::white);
    m_name->setPrefixIcon(AppIcon::abc);
    m_name->setInitialValue(profile.name);
    m_name->setInputAction(FormTextInput::InputAction::next);
    m_username->setPrefixIcon(AppIcon::accountCircle);
    m_username->setInitialValue(profile.username);
    m_username->setInputAction(FormTextInput::InputAction::next);
    m_email->setPrefixIcon(AppIcon::mailOutline);
    m_email->setKeyboardType(FormTextInput::KeyboardType::emailAddress);
    m_email->setInitialValue(profile.email);
    m_email->setInputAction(FormTextInput::InputAction::done);
    connect(m_email, &FormTextInput::submitted, this, [this] { submit(); });
    m_availability->setPrefixIcon(AppIcon::groupOutline);
    m_submit->setObjectName(QStringLiteral("profile_submit"));
    m_submit->setOnPressed([this] { submit(); });
    // The availability entries are put in by this call, so it comes before the initial
    // availability is set, which refers to one of them.
    retranslate();
    m_availability->setInitialValue(int(profile.availability));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::l, style::spacing::l, style::spacing::l, style::spacing::l);
    layout->setSpacing(0);
    layout->addWidget(m_heading);
    layout->addSpacing(style::spacing::xxl);
    layout->addWidget(m_name);
    layout->addSpacing(style::spacing::l);
    layout->addWidget(m_username);
    layout->addSpacing(style::spacing::l);
    layout->addWidget(m_email);
    layout->addSpacing(style::spacing::l);
    layout->addWidget(m_availability);
    layout->addSpacing(style::spacing::xxl);
    layout->addWidget(m_submit);
    setTabOrder(m_name, m_username);
    setTabOrder(m_username, m_email);
    setTabOrder(m_email, m_availability);
    setTabOrder(m_availability, m_submit);
    followLanguage(this, [this] { retranslate(); });
}

void ProfileForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    const auto &page = texts.profile().userPage();
    m_heading->setText(page.name());
    m_name->setLabel(texts.form().input().name());
    // A rule takes its message as finished text when it is built, so a language change needs new
    // rules as well as new labels. The limits 1 and 20 are each passed twice, to the rule and to
    // its message, and must be changed together.
    m_name->setValidator(compose({requiredRule(requiredMessage(texts)), minLengthRule(1, minLengthMessage(texts, 1)),
                                  maxLengthRule(20, maxLengthMessage(texts, 20))}));
    m_username->setLabel(texts.form().input().username());
    m_username->setValidator(compose({requiredRule(requiredMessage(texts)), usernameRule(usernameMessage(texts))}));
    m_email->setLabel(texts.form().input().email());
    m_email->setValidator(compose({requiredRule(requiredMessage(texts)), emailRule(emailMessage(texts))}));
    m_availability->setLabel(page.invitations().title());
    // Each entry's value is the enum cast to int. The constructor sets the initial choice in the
    // same form and submitProfile casts it back, so the wording can change without affecting what
    // is saved.
    m_availability->setItems(
        {{int(UserAvailability::everyone), page.invitations().everyone(), AppIcon::checkCircleOutline},
         {int(UserAvailability::partners), page.invitations().partners(), AppIcon::groupOutline},
         {int(UserAvailability::no), page.invitations().no(), AppIcon::doNotDisturbAlt}});
    m_availability->setValidator(requiredChoiceRule(requiredSelectionMessage(texts)));
    m_submit->setLabel(texts.update().button());
}

void ProfileForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), boxRadius, boxRadius);
    painter.fillPath(box, style::withOpacity(style::colour::black, 0.26));
}

void ProfileForm::setBusy(bool busy)
{
    // The flag and the button's loading look change together here; submitProfile gives submitForm
    // this setter along with a reader of the flag.
    m_busy = busy;
    m_submit->setLoading(busy);
}

void ProfileForm::submit()
{
    spawn(submitProfile(), QStringLiteral("ProfileForm"));
}

QCoro::Task<> ProfileForm::submitProfile()
{
    // The copy lives in the coroutine frame, so the blocs used after the await are the ones the
    // save started with.
    const SettingsPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("ProfileForm: profile update failed: "));
    steps.failureLevel = AppLogger::Level::error;
    steps.invalid = [this] {
        // Goes through the text inputs from top to bottom and stops at the first one with an
        // error: if user name and e-mail both fail, the user name gets the focus.
        for (FormTextInput *input : {m_name, m_username, m_email}) {
            if (!input->errorText().isEmpty()) {
                input->lineEdit()->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    };
    steps.failed = [this](std::exception_ptr failure) { showResponseError(this, refusalOf(failure)); };
    // The fields are read inside the callable, so the update carries what they hold when
    // submitForm calls it, not what they held when submit was pressed.
    QCoro::Task<std::optional<UserProfile>> submitting
        = submitForm<UserProfile>(std::move(steps), [this, users = context.users] {
              ProfileUpdate update;
              update.name = m_form->text(QStringLiteral("name"));
              update.username = m_form->text(QStringLiteral("username"));
              update.email = m_form->text(QStringLiteral("email"));
              update.availability = UserAvailability(m_availability->fieldValue().toInt());
              return users->updateProfile(update);
          });
    const std::optional<UserProfile> saved = co_await std::move(submitting);
    if (!saved)
        co_return;
    showToast(this, appTexts().profile().userPage().updated(), ToastKind::success, updatedToast);
    // The event carries the profile returned by the save, not the typed text, so the bloc takes
    // over the values that came back.
    if (context.profile)
        context.profile->add(UserProfileSetEvent{*saved});
    // The games are requested only while the platform list is empty; a list that already has
    // entries is left as it is.
    if (context.playerGames && context.playerGames->state().platforms.isEmpty())
        context.playerGames->add(LoadPlayerGames{});
}
