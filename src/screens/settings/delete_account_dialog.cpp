#include "screens/settings/delete_account_dialog.h"

#include "blocs/profile/user_profile_bloc.h"
#include "components/buttons/link_button.h"
#include "components/feedback/feedback.h"
#include "components/feedback/server_error_text.h"
#include "components/forms/app_form.h"
#include "components/forms/form_text_input.h"
#include "components/i18n/language_follower.h"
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
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QPointer>
#include <QVBoxLayout>

using namespace validation;

namespace {

constexpr QRgb deleteRed = 0xFFF44336;
constexpr int avatarRadius = 40;
constexpr std::chrono::milliseconds deletedToast{5000};
constexpr std::chrono::milliseconds leaveAfter{1000};

// The user's picture in a circle (the initial until it has loaded), where the
// dialog names whose account goes.
class InitialCircle : public QWidget
{
public:
    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

    InitialCircle(const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_initial(name.left(1).toUpper())
    {
        setFixedSize(2 * avatarRadius, 2 * avatarRadius);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(style::colour::brandMiddle));
        painter.drawEllipse(QRectF(rect()));
        if (!m_image.isNull()) {
            QPainterPath circle;
            circle.addEllipse(QRectF(rect()));
            painter.setClipPath(circle);
            const QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                              m_image);
            return;
        }
        painter.setPen(Qt::white);
        painter.setFont(style::bodyFont(32, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
    QImage m_image;
};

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
    auto *avatar = new InitialCircle(profile.name.isEmpty() ? profile.username : profile.name, card);
    m_picture = avatar;
    if (m_context.images && !profile.thumb.isEmpty())
        spawn(loadPicture(profile.thumb), QStringLiteral("DeleteAccountDialog"));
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

QCoro::Task<> DeleteAccountDialog::loadPicture(QString url)
{
    QPointer<DeleteAccountDialog> self(this);
    const std::shared_ptr<NetworkImageCache> images = m_context.images;
    QImage image;
    try {
        QCoro::Task<QString> fetch = images->localFile(QUrl(url));
        const QString file = co_await std::move(fetch);
        image.load(file);
    } catch (const std::exception &error) {
        appLog().warning(QStringLiteral("DeleteAccountDialog: the picture did not load: ")
                         + QString::fromUtf8(error.what()));
    }
    if (self && !image.isNull())
        static_cast<InitialCircle *>(self->m_picture)->setImage(image);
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
    QPointer<DeleteAccountDialog> self(this);
    enum class Outcome { deleted, refused, ignored };
    Outcome outcome = Outcome::ignored;
    QJsonObject refusal;
    try {
        QCoro::Task<QJsonObject> call = context.users->deleteAccount(password);
        const QJsonObject reply = co_await std::move(call);
        if (!self)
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
    if (!self)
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
        context.delayed(leaveAfter, QCoreApplication::instance(), [go] { go(QStringLiteral("/")); });
    }
}
