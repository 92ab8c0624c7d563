/*
 * Builds three stacked views (a spinner, a failure message, and the user with the new-password
 * form) and shows one of them by the outcome of a token check. The constructor fills the texts and
 * then starts verifyResetToken(), which awaits the user and ends in showUser() or showFailure(),
 * unless the page has gone in the meantime. Those two methods change m_state and the shown view
 * together.
 */
#include "screens/auth/reset_password_page.h"
#include "models/route_names.h"
#include "platform/alive_check.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/media/network_avatar.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/auth/new_password_form.h"
#include "services/user_service.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

constexpr int kAvatarRadius = 50;
constexpr int kFormMaxWidth = 560;

} // namespace

ResetPasswordPage::ResetPasswordPage(const AuthPageContext &context, const QString &token, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_token(token)
{
    setObjectName(QStringLiteral("reset_password_page"));
    m_views = new QStackedLayout;

    m_spinner = new Spinner;
    m_spinner->setObjectName(QStringLiteral("reset_spinner"));
    m_views->addWidget(m_spinner);

    m_failureView = new QWidget;
    m_failureView->setObjectName(QStringLiteral("reset_failure"));
    auto *failure = new QVBoxLayout(m_failureView);
    m_failureText = new PlainText;
    m_failureText->setObjectName(QStringLiteral("reset_failure_text"));
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setTextFont(style::bodyFont(style::fontSize::body + 2, QFont::Medium));
    m_redirectText = new PlainText;
    m_redirectText->setObjectName(QStringLiteral("reset_redirect_text"));
    m_redirectText->setAlignment(Qt::AlignCenter);
    m_redirectText->setColour(QColor::fromRgba(style::colour::grey));
    failure->addStretch(1);
    failure->addWidget(m_failureText);
    failure->addSpacing(style::spacing::s);
    failure->addWidget(m_redirectText);
    failure->addStretch(1);
    m_views->addWidget(m_failureView);

    m_userView = new QWidget;
    m_userView->setObjectName(QStringLiteral("reset_user"));
    auto *user = new QVBoxLayout(m_userView);
    user->setSpacing(0);
    user->addSpacing(style::spacing::xl);
    m_avatar = new NetworkAvatar(kAvatarRadius);
    m_avatar->setObjectName(QStringLiteral("reset_avatar"));
    user->addWidget(m_avatar, 0, Qt::AlignHCenter);
    user->addSpacing(style::spacing::ml);
    m_recoveringFor = new PlainText;
    m_recoveringFor->setObjectName(QStringLiteral("reset_recovering_for"));
    m_recoveringFor->setAlignment(Qt::AlignCenter);
    m_recoveringFor->setTextFont(style::bodyFont(style::fontSize::body + 3, QFont::Medium));
    user->addWidget(m_recoveringFor);
    user->addSpacing(style::spacing::ml);
    // The form gets the same token as the check. It exists from the start but stays out of sight
    // until the check has succeeded.
    m_form = new NewPasswordForm(context, token);
    m_form->setMaximumWidth(kFormMaxWidth);
    auto *formRow = new QHBoxLayout;
    formRow->addStretch(1);
    // Stretches of 1, 10 and 1 give the form about ten twelfths of the row until its maximum
    // width: 600 gives roughly 500, and from about 672 on it stays at 560, centred.
    formRow->addWidget(m_form, 10);
    formRow->addStretch(1);
    user->addLayout(formRow);
    user->addStretch(1);
    m_views->addWidget(m_userView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::s, style::spacing::s, style::spacing::s, style::spacing::s);
    layout->addLayout(m_views);
    m_views->setCurrentWidget(m_spinner);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
    // One check per page, however often it is shown again.
    spawn(verifyResetToken(), QStringLiteral("ResetPasswordPage"));
}

void ResetPasswordPage::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_failureText->setText(texts.recoverPassword().errorGettingInfo());
    m_redirectText->setText(texts.recoverPassword().homePageRedirecting());
    // Empty until the check has succeeded, so the first call from the constructor leaves this
    // sentence out; later language changes rebuild it from the kept name.
    if (m_user)
        m_recoveringFor->setText(texts.utils().recoveringPasswordFor(m_user->name));
}

QCoro::Task<> ResetPasswordPage::verifyResetToken()
{
    // The service and the token are copied into the coroutine before it suspends, so both stay
    // valid even if the page is deleted during the wait.
    const std::shared_ptr<const UserService> users = m_context.users;
    const QString token = m_token;
    const AliveCheck alive(this);
    // Stays empty when the call throws, which is how the failure gets past the catch block to the
    // choice below.
    std::optional<UserProfile> user;
    try {
        QCoro::Task<UserProfile> call = users->getUserInfoWithToken(token);
        user = co_await std::move(call);
    } catch (...) {
        logFailure(QStringLiteral("ResetPasswordPage: reset token check failed: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    // The page may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!alive)
        co_return;
    if (user)
        showUser(*user);
    else
        showFailure();
}

void ResetPasswordPage::showFailure()
{
    m_state = CheckState::failed;
    m_views->setCurrentWidget(m_failureView);
    const AuthNavigation navigation = m_context.navigation;
    // The callback captures a copy of the navigation rather than this, so it reads no member of
    // the page when it runs.
    m_context.delayed(3s, this, [navigation] {
        appLog().debug(QStringLiteral("Redirecting to home page"));
        // Calling an empty std::function throws, so a context without this callback just stays on
        // the failure view.
        if (navigation.go)
            navigation.go(QString::fromLatin1(routes::root));
    });
}

void ResetPasswordPage::showUser(const UserProfile &user)
{
    m_state = CheckState::loaded;
    m_user = user;
    m_avatar->setName(user.name);
    if (!user.image.isEmpty() && m_context.imageCache)
        m_avatar->setImage(m_context.imageCache(), QUrl(user.image));
    // Needs m_user to be set already, since the sentence takes its name from there; the view is
    // switched afterwards, once it is filled.
    retranslate();
    m_views->setCurrentWidget(m_userView);
}
