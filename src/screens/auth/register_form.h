#pragma once

#include "screens/auth/auth_page_context.h"
#include "services/register_request.h"

#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class AnimatedTitle;
class AppForm;
class FormTextInput;
class LinkButton;
class PlainText;
class SubmitButton;

// The first sign-up step: name, user name, e-mail and password, checked
// against the backend for a free user name and e-mail before the platform
// step. Any edit of the four fields undoes a passed check.
class RegisterForm : public QWidget
{
    Q_OBJECT

public:
    using StepChanged = std::function<void(bool passed)>;
    using ShowPlatforms = std::function<void()>;

    RegisterForm(const AuthPageContext &context, RegisterRequest *request, StepChanged onAccountStepChanged,
                 ShowPlatforms showPlatforms, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();

private:
    QCoro::Task<> submitRegisterAccount();
    void setBusy(bool busy);
    void retranslate();

    AuthPageContext m_context;
    RegisterRequest *m_request;
    StepChanged m_onAccountStepChanged;
    ShowPlatforms m_showPlatforms;
    AppForm *m_form;
    AnimatedTitle *m_title;
    FormTextInput *m_name;
    FormTextInput *m_username;
    FormTextInput *m_email;
    FormTextInput *m_password;
    SubmitButton *m_submit;
    PlainText *m_haveAccount;
    LinkButton *m_loginLink;
    bool m_busy = false;
};
