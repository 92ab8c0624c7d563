#include "screens/settings/delete_account_dialog.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "blocs/profile/user_profile_bloc.h"
#include "components/buttons/link_button.h"
#include "components/feedback/feedback.h"
#include "components/feedback/server_error_text.h"
#include "components/forms/app_form.h"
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
    const UserProfileState profile = m_context.profile ? m_context.profile->state() : UserProfileState{};
    // Opaque, so the form under the dialog does not show through its fields.
    auto *card = new SettingsPanel(QColor::fromRgba(style::colour::cardBackground),
                                   QColor::fromRgba(style::colour::cardBorder), style::radius::card);
    card->setMinimumWidth(420);
    // Whose account goes: the picture, or the initial until it has loaded.
    auto *avatar = new NetworkAvatar(avatarRadius, card);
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
    if (m_busy)
        co_return;
    m_form->save();
    if (!m_form->validate()) {
        m_password->lineEdit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    m_busy = true;
    const QString password = m_form->text(QStringLiteral("password"));
    const SettingsPageContext context = m_context;
    const AliveCheck alive(this);
    enum class Outcome { deleted, refused, ignored };
    Outcome outcome = Outcome::ignored;
    QJsonObject refusal;
    try {
        QCoro::Task<QJsonObject> call = context.users->deleteAccount(password);
        const QJsonObject reply = co_await std::move(call);
        if (!alive)
            co_return;
        outcome = reply.value(QStringLiteral("ok")).toBool() ? Outcome::deleted : Outcome::refused;
        refusal = reply;
    } catch (const HttpError &error) {
        outcome = Outcome::refused;
        refusal = error.response() && error.response()->data.isObject()
            ? error.response()->data.toObject()
            : QJsonObject{{QStringLiteral("message"), QLatin1String(errorcodes::networkError)}};
    } catch (...) {
        appLog().error(QStringLiteral("DeleteAccountDialog: account deletion failed: ")
                       + failureText(std::current_exception()));
    }
    if (!alive)
        co_return;
    m_busy = false;
    if (outcome != Outcome::deleted) {
        if (outcome == Outcome::refused)
            showResponseError(this, refusal);
        co_return;
    }
    // The toast lives on the window, which outlasts this dialog.
    showToast(this, appTexts().profile().userPage().accountDeleted(), ToastKind::error, deletedToast);
    done(accepted);
    if (context.signOut) {
        QCoro::Task<> signOut = context.signOut();
        co_await std::move(signOut);
    }
    if (context.delayed && context.navigation.go) {
        const auto go = context.navigation.go;
        context.delayed(leaveAfter, QCoreApplication::instance(), [go] { go(QString::fromLatin1(routes::root)); });
    }
}
