#pragma once

#include "models/user_profile.h"
#include "screens/auth/auth_page_context.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class NetworkAvatar;
class NewPasswordForm;
class PlainText;
class QStackedLayout;
class Spinner;

// The page of a reset link: checks the link's token by loading its user,
// then takes the new password. A failed check shows why and goes to the
// start page 3 s later.
class ResetPasswordPage : public QWidget
{
    Q_OBJECT

public:
    enum class CheckState { checking, failed, loaded };

    ResetPasswordPage(const AuthPageContext &context, const QString &token, QWidget *parent = nullptr);

    CheckState checkState() const { return m_state; }
    NewPasswordForm *form() const { return m_form; }

private:
    QCoro::Task<> verifyResetToken();
    void showFailure();
    void showUser(const UserProfile &user);
    void retranslate();

    AuthPageContext m_context;
    QString m_token;
    CheckState m_state = CheckState::checking;
    std::optional<UserProfile> m_user;
    QStackedLayout *m_views;
    Spinner *m_spinner;
    QWidget *m_failureView;
    PlainText *m_failureText;
    PlainText *m_redirectText;
    QWidget *m_userView;
    NetworkAvatar *m_avatar;
    PlainText *m_recoveringFor;
    NewPasswordForm *m_form;
};
