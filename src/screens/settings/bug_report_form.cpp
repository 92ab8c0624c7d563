/*
 * Collects a bug report's type, description and picture and sends them to the reports service. The
 * type and the description belong to the AppForm and its validators; the picture is held apart in
 * m_picture and has its own check. The button and the description's submitted signal both lead to
 * submit(), which hands submitForm() the callbacks for busy state, checks and failure and the
 * request to send. After a success the form shows a toast and then leaves the page.
 */
#include "screens/settings/bug_report_form.h"
#include "platform/alive_check.h"

#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/media/image_drop_zone.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "screens/settings/report_tips_panel.h"
#include "services/reports_service.h"
#include "services/service_error.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace validation;

namespace {

constexpr std::chrono::milliseconds toastTime{2000};
constexpr int descriptionMinimum = 10;

} // namespace

BugReportForm::BugReportForm(const SettingsPageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_form(new AppForm(this))
    , m_type(new DropdownFormField(QStringLiteral("type"), m_form, this))
    , m_description(new FormTextInput(QStringLiteral("description"), m_form, this))
    , m_dropZone(new ImageDropZone(this))
    , m_submit(new SubmitButton({}, this))
    , m_tips(new ReportTipsPanel(this))
{
    focusFirstFieldOnOpen(this, m_type);
    setObjectName(QStringLiteral("bug_report_form"));
    m_type->setPrefixIcon(AppIcon::bugReport);
    m_description->setPrefixIcon(AppIcon::notes);
    m_description->setKeyboardType(FormTextInput::KeyboardType::multiline);
    m_description->setInputAction(FormTextInput::InputAction::done);
    connect(m_description, &FormTextInput::submitted, this, [this] { submit(); });
    m_dropZone->setObjectName(QStringLiteral("report_picture"));
    connect(m_dropZone, &ImageDropZone::tapped, this, [this] { choosePicture(); });
    m_submit->setObjectName(QStringLiteral("report_submit"));
    m_submit->setOnPressed([this] { submit(); });
    retranslate();
    // Comes after retranslate(), which fills in the choices that this value is one of.
    m_type->setInitialValue(int(BugReportType::appBug));

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_type);
    column->addSpacing(style::spacing::xl);
    column->addWidget(m_description);
    column->addSpacing(style::spacing::xl);
    column->addWidget(m_dropZone);
    column->addSpacing(style::spacing::xxl);
    column->addWidget(m_submit);
    column->addStretch(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The form and the tips share the width 3 to 2: of 1000 px left after the gap, the form gets
    // 600 and the tips 400.
    row->addLayout(column, 3);
    row->addSpacing(style::spacing::large);
    row->addWidget(m_tips, 2);
    // Each call continues from the widget placed by the one before, so the three must stay in this
    // order.
    setTabOrder(m_type, m_description);
    setTabOrder(m_description, m_dropZone);
    setTabOrder(m_dropZone, m_submit);
    followLanguage(this, [this] { retranslate(); });
}

// Validators are rebuilt along with the labels, because their messages are fixed texts in the
// language of the moment.
void BugReportForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    const auto &reports = texts.reports();
    m_type->setLabel(reports.selectType());
    // The values are the enum's integers, which submitBugReport() casts back to BugReportType;
    // only the labels depend on the language.
    m_type->setItems({{int(BugReportType::appBug), reports.appBug(), std::nullopt},
                      {int(BugReportType::other), reports.other(), std::nullopt}});
    m_type->setValidator(requiredChoiceRule(requiredSelectionMessage(texts)));
    m_description->setLabel(texts.utils().description());
    m_description->setValidator(
        compose({requiredRule(requiredMessage(texts)),
                 minLengthRule(descriptionMinimum, minLengthMessage(texts, descriptionMinimum))}));
    m_dropZone->setTexts(texts.utils().selectFile(), texts.utils().clickToChange());
    m_submit->setLabel(reports.submit());
    m_tips->setTexts(reports.tipsTitle(), {reports.tip1(), reports.tip2(), reports.tip3(), reports.tip4()},
                     reports.privacyNote());
}

void BugReportForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLoading(busy);
}

void BugReportForm::choosePicture()
{
    spawn(pickPicture(), QStringLiteral("BugReportForm"));
}

QCoro::Task<> BugReportForm::pickPicture()
{
    // A second tap while the picker is open is ignored, as is any tap when the context has no
    // picker.
    if (m_picking || !m_context.pickImage)
        co_return;
    m_picking = true;
    const AliveCheck alive(this);
    QCoro::Task<std::optional<QString>> pick = m_context.pickImage(this);
    const std::optional<QString> path = co_await std::move(pick);
    if (!alive)
        co_return;
    // Cleared before the path is looked at, so that a cancelled pick also lets the next tap open
    // the picker.
    m_picking = false;
    // A cancelled pick keeps the picture chosen before.
    if (!path)
        co_return;
    m_picture = *path;
    m_dropZone->setImagePath(m_picture);
}

void BugReportForm::submit()
{
    spawn(submitBugReport(), QStringLiteral("BugReportForm"));
}

QCoro::Task<> BugReportForm::submitBugReport()
{
    // A copy held by the coroutine: navigation.pop is called after the wait, without going through
    // the widget's member.
    const SettingsPageContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { setBusy(busy); },
        QStringLiteral("BugReportForm: the bug report was not sent: "));
    steps.failureLevel = AppLogger::Level::error;
    // The type starts out with a value, so the description is the field more likely to be at fault
    // and takes the focus.
    steps.invalid = [this] { m_description->lineEdit()->setFocus(Qt::OtherFocusReason); };
    // The picture is no field of the form, so no validator sees it; returning false here reports
    // it as missing.
    steps.check = [this] {
        if (!m_picture.isEmpty())
            return true;
        // The validators say "This field is required"; the picture has its own words.
        showToast(this, appTexts().form().validations().requiredField(), ToastKind::error, toastTime);
        return false;
    };
    steps.failed
        = [this](std::exception_ptr) { showToast(this, appTexts().reports().error(), ToastKind::error, toastTime); };
    QCoro::Task<std::optional<BugReport>> submitting
        = submitForm<BugReport>(std::move(steps), [this, reports = context.reports] {
              // The service is captured by value, so the lambda does not depend on this
              // coroutine's context; the fields are read only when the lambda runs.
              BugReportRequest request;
              request.type = BugReportType(m_type->fieldValue().toInt());
              request.description = m_form->text(QStringLiteral("description"));
              request.media = MultipartFile{m_picture, QFileInfo(m_picture).fileName()};
              return reports->createBugReport(request);
          });
    const std::optional<BugReport> sent = co_await std::move(submitting);
    // Without a report in return the page stays open with its entries, so the user can correct
    // them or try again.
    if (!sent)
        co_return;
    // The toast is shown before pop, which may take this page away.
    showToast(this, appTexts().reports().created(), ToastKind::success, toastTime);
    if (context.navigation.pop)
        context.navigation.pop();
}
