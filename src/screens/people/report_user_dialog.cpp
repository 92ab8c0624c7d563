/*
 * Collects a report about one user in a validated form and sends it from a coroutine. The button
 * and Enter in the description lead through submit to send; the attach button leads through
 * choosePicture and pick to setPicture. Both coroutines can be waiting when the dialog is
 * destroyed, so what they need afterwards is guarded or held outside it. The sending state is read
 * and written through the Busy callbacks, and refreshBusy copies it to the button.
 */
#include "screens/people/report_user_dialog.h"

#include "components/buttons/icon_button.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/alert_card.h"
#include "components/feedback/feedback.h"
#include "components/feedback/feedback_style.h"
#include "components/feedback/server_error_text.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/form_text_input.h"
#include "components/forms/validators.h"
#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/people/people_icons.h"
#include "screens/people/people_style.h"
#include "services/reports_service.h"
#include "services/service_error.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace validation;

namespace {

const QString kName = QStringLiteral("ReportUserDialog");

} // namespace

// The form is made in the initialiser list because each field takes it in its constructor,
// together with the key under which send can read the value back.
ReportUserDialog::ReportUserDialog(PublicUser user, PeopleContext people, Busy busy, QWidget *parent)
    : ModalBarrier(parent)
    , m_user(std::move(user))
    , m_people(std::move(people))
    , m_busy(std::move(busy))
    , m_form(new AppForm(this))
{
    setObjectName(QStringLiteral("reportUserDialog"));
    auto *card = new AlertCard(feedbackstyle::dialogNeutralBorder);
    card->setMaximumWidth(peoplestyle::size::reportMaxWidth);
    card->setMaximumHeight(peoplestyle::size::reportMaxHeight);
    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Not a Tab stop of its own: it scrolls to the control that takes the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport and the inner widget would otherwise paint their own background over the card.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    scroll->setWidget(inner);

    auto *flag = new QLabel(inner);
    flag->setPixmap(
        iconPixmap(peopleicons::flag, 24, QColor::fromRgba(peoplestyle::colour::reportFlag), devicePixelRatioF()));
    m_heading = new QLabel(inner);
    m_heading->setObjectName(QStringLiteral("reportHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setWordWrap(true);
    m_heading->setFont(style::bodyFont(peoplestyle::size::dialogTitleFont, QFont::Bold));
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(style::colour::white));
    m_heading->setPalette(palette);

    m_type = new DropdownFormField(QStringLiteral("type"), m_form, inner);
    m_type->setObjectName(QStringLiteral("reportType"));
    m_type->setPrefixIcon(peopleicons::report);
    m_description = new FormTextInput(QStringLiteral("description"), m_form, inner);
    m_description->setObjectName(QStringLiteral("reportDescription"));
    m_description->setPrefixIcon(peopleicons::description);
    m_description->setAutovalidateMode(FormTextInput::AutovalidateMode::onUserInteraction);
    m_description->setInputAction(FormTextInput::InputAction::done);
    connect(m_description, &FormTextInput::submitted, this, [this] { submit(); });
    m_file = new FormTextInput(QStringLiteral("media"), m_form, inner);
    m_file->setObjectName(QStringLiteral("reportFile"));
    m_file->setPrefixIcon(peopleicons::image);
    // The path is not typed: it comes in through setPicture, which keeps this text and m_picture
    // the same.
    m_file->lineEdit()->setReadOnly(true);
    m_pickButton = new IconButton(peopleicons::attachFile, m_file);
    m_pickButton->setObjectName(QStringLiteral("reportPickFile"));
    connect(m_pickButton, &QAbstractButton::clicked, this, [this] { choosePicture(); });
    m_file->setSuffix(m_pickButton);
    m_preview = new QLabel(inner);
    m_preview->setObjectName(QStringLiteral("reportPreview"));
    m_preview->setFixedHeight(peoplestyle::size::previewHeight);
    m_preview->setAlignment(Qt::AlignCenter);
    // Stays hidden until setPicture has an image that loads, so it takes no room in the column
    // before that.
    m_preview->setVisible(false);
    m_submit = new SubmitButton({}, inner);
    m_submit->setObjectName(QStringLiteral("reportSubmit"));
    m_submit->setOnPressed([this] { submit(); });

    auto *header = new QHBoxLayout;
    header->setSpacing(style::spacing::s);
    header->addWidget(flag, 0, Qt::AlignVCenter);
    header->addWidget(m_heading, 1);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::xl);
    column->addLayout(header);
    column->addWidget(m_type);
    column->addWidget(m_description);
    column->addWidget(m_file);
    column->addWidget(m_preview);
    column->addWidget(m_submit);
    auto *layout = new QVBoxLayout(card);
    const int pad = style::spacing::xl;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->addWidget(scroll);
    // Gives min(500, 420) = 420, so the card is between 420 and 500 wide.
    card->setMinimumWidth(std::min(peoplestyle::size::reportMaxWidth, 420));
    // As tall as the form, up to the card's limit; beyond it the form scrolls.
    inner->adjustSize();
    // The limit takes the card's top and bottom margins off its 600, so that margins and scroll
    // area together still fit into the card.
    scroll->setMinimumHeight(
        std::min(inner->sizeHint().height() + 2 * style::spacing::xl, peoplestyle::size::reportMaxHeight - 2 * pad));
    setCard(card);
    // The keyboard goes from the description straight to the attach button, as the file field
    // before it is read-only.
    setTabOrder(m_type, m_description);
    setTabOrder(m_description, m_pickButton);
    setTabOrder(m_pickButton, m_submit);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // A report from an earlier dialog may still be on its way, so the button can start out
    // loading.
    refreshBusy();
}

// Runs once from the constructor and again at each language change. The validators are replaced
// along with the labels because they carry their messages as ready text.
void ReportUserDialog::retranslate()
{
    const TextCatalog &texts = appTexts();
    const auto &reports = texts.reports();
    m_heading->setText(reports.reportTo() + u' ' + m_user.name);
    setAccessibleName(m_heading->text());
    m_type->setLabel(reports.selectType());
    // The enum goes in as an int, and send casts the chosen value back to ReportType.
    m_type->setItems({{int(ReportType::spam), reports.spam(), std::nullopt},
                      {int(ReportType::childAbuse), reports.childAbuse(), std::nullopt}});
    // Every required field of the system says the same words.
    m_type->setValidator(requiredChoiceRule(requiredMessage(texts)));
    m_description->setLabel(texts.utils().description());
    const int most = peoplestyle::size::reportDescriptionMax;
    // Two rules on one field: it must be filled in, and it may hold at most 100 characters.
    m_description->setValidator(
        compose({requiredRule(requiredMessage(texts)), maxLengthRule(most, maxLengthMessage(texts, most))}));
    m_file->setLabel(texts.utils().file());
    m_file->setValidator(requiredRule(requiredMessage(texts)));
    m_pickButton->setDescription(texts.utils().selectFile());
    m_submit->setLabel(reports.submit());
}

void ReportUserDialog::refreshBusy()
{
    // Without a getter the dialog counts as not busy.
    m_submit->setLoading(m_busy.get && m_busy.get());
}

void ReportUserDialog::choosePicture()
{
    spawn(pick(), kName);
}

// Waits for the context's picker and takes over its answer. An empty optional means that nothing
// was picked.
QCoro::Task<> ReportUserDialog::pick()
{
    // One picker at a time: further clicks while it is open do nothing, as is the case when the
    // context has no picker.
    if (m_picking || !m_people.pickImage)
        co_return;
    m_picking = true;
    const AliveCheck alive(this);
    // The copy lives in the coroutine frame, so the callable is still there if the dialog is
    // destroyed during the wait.
    const PeopleContext::ImagePicker picker = m_people.pickImage;
    QCoro::Task<std::optional<QString>> picking = picker(this);
    const std::optional<QString> path = co_await std::move(picking);
    // The dialog may be gone after the wait; from here on members are touched only if it is not.
    if (!alive)
        co_return;
    m_picking = false;
    // A cancelled pick keeps the picture chosen before.
    if (path)
        setPicture(*path);
}

// Takes a new path into the request value, the file field and the preview. A file that cannot be
// loaded as an image still counts as chosen; it just shows no preview.
void ReportUserDialog::setPicture(const QString &path)
{
    m_picture = path;
    m_file->setText(path);
    QPixmap preview;
    const qreal ratio = devicePixelRatioF();
    if (!path.isEmpty() && preview.load(path)) {
        // Scaled in device pixels and then tagged with the ratio, so that it stays sharp: at a
        // ratio of 2 the image is 192 pixels high and is shown 96 high.
        preview = preview.scaledToHeight(int(peoplestyle::size::previewHeight * ratio), Qt::SmoothTransformation);
        preview.setDevicePixelRatio(ratio);
    }
    m_preview->setPixmap(preview);
    m_preview->setVisible(!preview.isNull());
    // Checked at once, so that a "required" message left from an earlier submit goes away when a
    // picture is chosen.
    m_file->validateField();
}

void ReportUserDialog::submit()
{
    spawn(send(), kName);
}

// Hands the form, the busy callbacks and the request to submitForm, then closes the dialog and
// shows the success message in the window behind it.
QCoro::Task<> ReportUserDialog::send()
{
    // The busy flag is the page's; the dialog only shows it while it is there.
    const QPointer<ReportUserDialog> dialog(this);
    // The busy callbacks hold copies of m_busy and a guarded pointer instead of this, so the
    // page's flag can still be cleared after the dialog has been closed and deleted.
    FormSubmission steps(
        this, m_form, [busy = m_busy] { return busy.get && busy.get(); },
        [busy = m_busy, dialog](bool value) {
            if (busy.set)
                busy.set(value);
            if (dialog)
                dialog->refreshBusy();
        },
        kName + QStringLiteral(": the report was not sent: "));
    // Goes with the setter above, which works without the dialog.
    steps.busyOutlivesForm = true;
    // Where the answer shows: the window, which outlives the dialog.
    const QPointer<QWidget> shownIn = window();
    // Sorts the failure by rethrowing it. An HttpError closes the dialog and shows what went
    // wrong; for other exceptions this handler does nothing and leaves the dialog open.
    steps.failed = [this, shownIn](std::exception_ptr failure) {
        QWidget *context = shownIn ? shownIn.data() : window();
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError &error) {
            // Closed first, so that the error dialog does not open on top of the form. The context
            // was settled before that.
            done(rejected);
            const std::optional<HttpResponse> &response = error.response();
            if (!response) {
                // No reply is put into the same JSON shape as a server's refusal, so one function
                // shows both.
                showResponseError(context, QJsonObject{{QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}});
            } else if (response->data.isObject()) {
                showResponseError(context, response->data.toObject());
            } else {
                // Answered here: what the server sent cannot be shown.
                logFailure(kName + QStringLiteral(": the server's refusal is not a JSON object: "), failure);
                errorReporter().reportUncaught(kName, failure);
            }
        } catch (...) {
        }
    };
    QCoro::Task<std::optional<UserReport>> submitting
        = submitForm<UserReport>(std::move(steps), [this, reports = m_people.reports] {
              // A missing service becomes an exception here, before the pointer is used.
              if (!reports)
                  throw ServiceError(QStringLiteral("no reports service"));
              UserReportRequest request;
              // Undoes the int cast made when the items were set.
              request.type = ReportType(m_type->fieldValue().toInt());
              request.to = m_user.id;
              request.description = m_form->text(QStringLiteral("description"));
              request.media = m_picture;
              return reports->createReport(request);
          });
    const std::optional<UserReport> sent = co_await std::move(submitting);
    // An empty result means that no report was created, so there is no success to show and the
    // dialog is not closed from here.
    if (!sent)
        co_return;
    QWidget *context = shownIn ? shownIn.data() : window();
    done(accepted);
    showSuccessDialog(context, appTexts().reports().created());
}
