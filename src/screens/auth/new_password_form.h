#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class FormTextInput;
class SubmitButton;

// The new password of a reset link; on success the user is signed in with
// the token of the reply and taken home.
class NewPasswordForm : public QWidget
{
    Q_OBJECT

public:
    NewPasswordForm(const AuthPageContext &context, const QString &token, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();

private:
    QCoro::Task<> submitNewPassword();
    void setBusy(bool busy);
    void retranslate();
    void refused(const QJsonObject &reply);

    AuthPageContext m_context;
    QString m_token;
    AppForm *m_form;
    FormTextInput *m_password;
    SubmitButton *m_submit;
    bool m_busy = false;
};
