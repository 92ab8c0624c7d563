/*
 * Builds the password card and runs the deletion as one coroutine. The confirm button and the
 * password field's submitted signal both reach submit(), which spawns submitDeleteAccount(). The
 * coroutine hands the form, the busy flag and the request to submitForm(), then reads the reply;
 * without a positive answer the dialog stays open. On success the order is toast, close, sign-out
 * and then the delayed move to the start page, and from the close on it works with a copied
 * context instead of members.
 */
#include "screens/settings/delete_account_dialog.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "blocs/profile/user_profile_bloc.h"
#include "components/buttons/link_button.h"
#include "components/feedback/feedback.h"
#include "components/feedback/server_error_text.h"
#include "components/forms/app_form.h"
#include "components/forms/form_submission.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
#include "components/media/network_avatar.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"
#include "screens/settings/settings_panel.h"
#include "services/service_error.h"
#include "services/user_service.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QPointer>
#include <QVBoxLayout>

using namespace validation;

namespace {

constexpr QRgb deleteRed = 0xFFF44336;
constexpr int avatarRadius = 40;
constexpr std::chrono::milliseconds deletedToast{5000};
constexpr std::chrono::milliseconds leaveAfter{1000};

QLabel *centredLabel(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // QLabel guesses the format by default; plain text shows a username that contains markup
    // exactly as typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    label->setFont(style::bodyFont(size));
    return label;
}

} // namespace

DeleteAccountDialog::DeleteAccountDialog(const SettingsPageContext &context, QWidget *parent)
    : ModalBarrier(parent)
    , m_context(context)
    , m_form(new AppForm(this))
{
    setObjectName(QStringLiteral("delete_account_dialog"));
    const TextCatalog &texts = appTexts();
    // Without a profile bloc an empty state stands in, so the card can still be built.
    const UserProfileState profile = m_context.profile ? m_context.profile->state() : UserProfileState{};
    // Opaque, so the form under the dialog does not show through its fields.
    auto *card = new SettingsPanel(QColor::fromRgba(style::colour::cardBackground),
                                   QColor::fromRgba(style::colour::cardBorder), style::radius::card);
    card->setMinimumWidth(420);
    // Whose account goes: the picture, or the initial until it has loaded.
    auto *avatar = new NetworkAvatar(avatarRadius, card);
    // The username replaces an empty name here: name "" with username "ann" gives the avatar "ann"
    // and the label below "@ann".
    avatar->setName(profile.name.isEmpty() ? profile.username : profile.name);
    avatar->setImage(m_context.images, QUrl(profile.thumb));
    auto *username = centredLabel(QStringLiteral("@") + profile.username, 20, card);
    username->setObjectName(QStringLiteral("delete_account_username"));
    auto *question = centredLabel(texts.alert().youSure(), 16, card);
    m_password = new FormTextInput(QStringLiteral("password"), m_form, card);
    m_password->setLabel(texts.form().input().password());
    m_password->setPassword(true);
    m_password->setValidator(requiredRule(requiredMessage(texts)));
    m_password->setContentPadding(QMargins(12, 5, 12, 5));
    m_password->setInputAction(FormTextInput::InputAction::done);
    connect(m_password, &FormTextInput::submitted, this, [this] { submit(); });
    m_cancel = new LinkButton(texts.alert().cancel(), style::plainTextButtonStyle, card);
    m_cancel->setObjectName(QStringLiteral("delete_account_cancel"));
    m_delete = new LinkButton(texts.alert().deleteMyAccount(), style::plainTextButtonStyle, card);
    m_delete->setObjectName(QStringLiteral("delete_account_confirm"));
    m_delete->setTextColour(QColor(deleteRed));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(rejected); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { submit(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(style::spacing::m);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(style::spacing::xxl, style::spacing::xxl, style::spacing::xxl, style::spacing::l);
    layout->setSpacing(0);
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(style::spacing::xl);
    layout->addWidget(username);
    layout->addSpacing(style::spacing::xl);
    layout->addWidget(question);
    layout->addSpacing(style::spacing::xl);
    auto *field = new QHBoxLayout;
    field->setContentsMargins(style::spacing::xl, 0, style::spacing::xl, 0);
    field->addWidget(m_password);
    layout->addLayout(field);
    layout->addSpacing(style::spacing::xl);
    layout->addLayout(buttons);
    setCard(card);
    setAccessibleName(texts.profile().userPage().deleteAccount());
}

void DeleteAccountDialog::submit()
{
    spawn(submitDeleteAccount(), QStringLiteral("DeleteAccountDialog"));
}

QCoro::Task<> DeleteAccountDialog::submitDeleteAccount()
{
    // This copy lives in the coroutine frame. After done() the dialog may be destroyed while the
    // sign-out is awaited, so the last steps must not read m_context.
    const SettingsPageContext context = m_context;
    // The two lambdas let the submission read and set m_busy, the same flag that busy() reports.
    FormSubmission steps(
        this, m_form, [this] { return m_busy; }, [this](bool busy) { m_busy = busy; },
        QStringLiteral("DeleteAccountDialog: account deletion failed: "));
    steps.failureLevel = AppLogger::Level::error;
    steps.invalid = [this] { m_password->lineEdit()->setFocus(Qt::OtherFocusReason); };
    // The failure arrives as an exception_ptr and is rethrown to sort it by type. An HttpError
    // whose body is a JSON object shows that body; one without a response, or with another kind of
    // body, shows a network error message built in the same shape. Other exceptions show nothing
    // here.
    steps.failed = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError &error) {
            showResponseError(this,
                              error.response() && error.response()->data.isObject()
                                  ? error.response()->data.toObject()
                                  : QJsonObject{{QStringLiteral("message"), QLatin1String(errorcodes::networkError)}});
        } catch (...) {
        }
    };
    // The request reads the password by the field name given in the constructor, so both strings
    // must stay equal.
    QCoro::Task<std::optional<QJsonObject>> submitting
        = submitForm<QJsonObject>(std::move(steps), [this, users = context.users] {
              return users->deleteAccount(m_form->text(QStringLiteral("password")));
          });
    const std::optional<QJsonObject> reply = co_await std::move(submitting);
    if (!reply)
        co_return;
    // toBool() gives false for a missing or non-boolean value, so a reply such as {} or {"ok":
    // "true"} counts as a refusal.
    if (!reply->value(QStringLiteral("ok")).toBool()) {
        showResponseError(this, *reply);
        co_return;
    }
    // The toast lives on the window, which outlasts this dialog.
    showToast(this, appTexts().profile().userPage().accountDeleted(), ToastKind::error, deletedToast);
    // The toast above needs this dialog to find its window, so closing comes after it.
    done(accepted);
    if (context.signOut) {
        QCoro::Task<> signOut = context.signOut();
        co_await std::move(signOut);
    }
    // The second starts once the sign-out has finished. The application is passed as the context
    // object and go is captured by value, so the move does not depend on this dialog.
    if (context.delayed && context.navigation.go) {
        const auto go = context.navigation.go;
        context.delayed(leaveAfter, QCoreApplication::instance(), [go] { go(QString::fromLatin1(routes::root)); });
    }
}
