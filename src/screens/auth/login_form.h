/*
 * Declares a form that can be submitted from outside through submit(), with busy() telling whether
 * a sign-in is under way.
 */
#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class FormTextInput;
class SubmitButton;

// The sign-in fields (user name or e-mail, password) and the sign-in button.
class LoginForm : public QWidget
{
    Q_OBJECT

public:
    LoginForm(const AuthPageContext &context, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();

private:
    QCoro::Task<> submitLogin();
    void setBusy(bool busy);
    void retranslate();

    AuthPageContext m_context;
    // Must stay declared before the inputs: members are built in this order, and both inputs
    // receive it.
    AppForm *m_form;
    FormTextInput *m_username;
    FormTextInput *m_password;
    SubmitButton *m_submit;
    bool m_busy = false;
};
