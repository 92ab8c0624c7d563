/*
 * Lets a match be edited in a small form and sends the result to the server. Update, or submitting
 * the description field, starts submitEditMatch(), which hands the current field texts to
 * updateAndStore() through submitForm(). That coroutine parses the date, calls the service and
 * writes the answer to the match repository, and only then does the form show its toast and emit
 * updated(). The editable and loading flags belong to the form, and the owner of the form switches
 * the first through setEditable(). Labels and validators come from retranslate(), so it has to run
 * once before the form is used.
 */
#include "screens/matches/edit_match_form.h"

#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/date_field.h"
#include "components/forms/form_text_input.h"
#include "components/forms/validators.h"
#include "components/i18n/language_follower.h"
#include "database/conversions.h"
#include "platform/alive_check.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "screens/matches/match_details_column.h"
#include "screens/matches/match_style.h"
#include "services/match_requests.h"
#include "services/match_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString logPrefix = QStringLiteral("EditMatchForm: ");
// The text of the date field is parsed with this pattern, so the field has to produce the same
// layout. It has no seconds, so an edited date is always a whole minute.
constexpr auto kDatePattern = "yyyy-MM-dd HH:mm";

// Raised for a date text that does not parse. It is thrown inside the submission, before the
// service is called, so neither the server nor the store has changed when it occurs.
class EditError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server's answer is in the local store before the form hears of it.
QCoro::Task<Match> updateAndStore(std::shared_ptr<MatchService> service, QString matchId, QString title,
                                  QString description, QString dateText)
{
    // The text is read as local time, which matches the local value the constructor puts in the
    // field. For example, 18:30 entered at UTC+2 is sent as the milliseconds of 16:30 UTC. An
    // empty text, or a day without hours and minutes, gives an invalid date and stops here.
    const QDateTime date = QDateTime::fromString(dateText, QString::fromLatin1(kDatePattern));
    if (!date.isValid())
        throw EditError("the date field holds no date");
    const UpdateMatchRequest request{title, description, date.toMSecsSinceEpoch()};
    // The arguments of this coroutine are held by value, the service by shared pointer, so they
    // stay valid across the two awaits without reaching back into the form.
    const Match answer = co_await service->updateMatch(matchId, request);
    // What is stored is the server's answer and not the request, so values the server changed
    // reach the store too. If updateMatch() throws, this line is never reached and the stored row
    // stays as it was.
    co_await RepositoryHub::instance().matchRepository().createOrUpdateMatch(toMatchCompanion(answer));
    co_return answer;
}

} // namespace

// Members are initialised in the order the class declares them, so m_form has to stay declared
// above the fields, which receive it as a constructor argument. The names given to the fields here
// are the keys that submitEditMatch() later uses with m_form->text().
EditMatchForm::EditMatchForm(MatchDetailsParts parts, const MatchData &match, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_matchId(match.id)
    , m_form(new AppForm(this))
    , m_heading(matchDialogHeading())
    , m_title(new FormTextInput(QStringLiteral("title"), m_form, this))
    , m_date(new DateField(QStringLiteral("date"), m_form, this))
    , m_description(new FormTextInput(QStringLiteral("description"), m_form, this))
    , m_submit(new SubmitButton({}, this))
{
    setObjectName(QStringLiteral("editMatchForm"));
    m_submit->setObjectName(QStringLiteral("editMatchSubmit"));
    m_title->setPrefixIcon(AppIcon::abc);
    m_title->setInitialValue(match.title);
    m_title->setAutovalidateMode(FormTextInput::AutovalidateMode::onUserInteraction);
    m_title->setInputAction(FormTextInput::InputAction::next);
    m_date->setMode(DateField::Mode::dateTime);
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setRange(now, now.addDays(matchstyle::size::editDays));
    // Shown in local time because updateAndStore() reads the text back as local time. Without the
    // conversion, an untouched date could shift by the zone's offset on every save.
    m_date->setInitialValue(match.date.toLocalTime());
    // Closing the picker without a choice empties the field.
    connect(m_date, &DateField::pickerDismissed, this, [this] { m_date->setValue(std::nullopt); });
    m_description->setPrefixIcon(AppIcon::description);
    m_description->setInitialValue(match.description);
    m_description->setInputAction(FormTextInput::InputAction::done);
    connect(m_description, &FormTextInput::submitted, this,
            [this] { spawn(submitEditMatch(), QStringLiteral("EditMatchForm")); });
    // The button and the submitted signal of the description field start the same coroutine, so
    // both go through the same checks.
    m_submit->setOnPressed([this] { spawn(submitEditMatch(), QStringLiteral("EditMatchForm")); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::l);
    layout->addWidget(m_heading);
    layout->addWidget(m_title);
    layout->addWidget(m_date);
    layout->addWidget(m_description);
    layout->addWidget(m_submit);
    setTabOrder(m_title, m_date);
    setTabOrder(m_date, m_description);
    setTabOrder(m_description, m_submit);
    followLanguage(this, [this] { retranslate(); });
    // The fields have no labels and no validators until this call, so the constructor makes it
    // itself and does not wait for a change of language.
    retranslate();
}

void EditMatchForm::setEditable(bool editable)
{
    m_editable = editable;
    // The casts give the list a single element type, since the loop cannot deduce one from four
    // different pointer types. The values in the fields are left alone, so a form that turns
    // read-only still shows what was typed.
    for (QWidget *field : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_date),
                           static_cast<QWidget *>(m_description), static_cast<QWidget *>(m_submit)})
        field->setEnabled(editable);
}

void EditMatchForm::setLoading(bool loading)
{
    m_loading = loading;
    m_submit->setLoading(loading);
}

QCoro::Task<> EditMatchForm::submitEditMatch()
{
    // Disabling the widgets does not cover a direct call to this public method, so the flag is
    // tested again here.
    if (!m_editable)
        co_return;
    // reportMatchFailure logs the failure itself.
    FormSubmission steps(
        this, m_form, [this] { return m_loading; }, [this](bool loading) { setLoading(loading); }, QString());
    // Captures nothing, so reporting a failure does not depend on the form.
    steps.failed = [](std::exception_ptr failure) {
        reportMatchFailure(logPrefix + QStringLiteral("updating the match failed: "), failure);
    };
    QCoro::Task<std::optional<Match>> submitting = submitForm<Match>(std::move(steps), [this] {
        // The texts are read when this callback runs and are then passed on as copies, so later
        // typing does not alter a request already under way.
        return updateAndStore(matchServiceOf(m_parts), m_matchId, m_form->text(QStringLiteral("title")),
                              m_form->text(QStringLiteral("description")), m_date->text());
    });
    const std::optional<Match> updated = co_await std::move(submitting);
    if (!updated)
        co_return;
    // The toast goes over the window, which outlives the dialog closed next.
    QWidget *window = this->window();
    // Shown before the signal, because the dialog closes itself in answer to updated(). Nothing of
    // the form is touched after the emit.
    showToast(window, appTexts().match().matchUpdated(), ToastKind::success);
    // The local variable named updated hides the signal of the same name, hence the explicit this.
    emit this->updated();
}

void EditMatchForm::retranslate()
{
    using namespace validation;
    const TextCatalog &texts = appTexts();
    m_heading->setText(texts.match().editMatch());
    // Unlike the new-match form's, this title is required, so its label does not say "optional".
    m_title->setLabel(texts.match().matchName());
    // The messages are built into the rules as finished text, so the validators are made anew for
    // each language and not just the labels.
    m_title->setValidator(
        compose({requiredRule(requiredMessage(texts)),
                 maxLengthRule(matchstyle::size::titleLimit, maxLengthMessage(texts, matchstyle::size::titleLimit))}));
    m_date->setHint(texts.createMatch().date());
    m_description->setLabel(texts.createMatch().description());
    m_description->setValidator(optionalMaxLengthRule(matchstyle::size::descriptionLimit,
                                                      maxLengthMessage(texts, matchstyle::size::descriptionLimit)));
    m_submit->setLabel(texts.profile().userPage().update());
}
