/*
 * Declares a form that owns the recovery request and its busy state, and a page that only frames
 * that form with a title.
 */
#pragma once

#include "screens/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AnimatedTitle;
class AppForm;
class FormTextInput;
class SubmitButton;

// Asks the backend to mail a password-reset link.
class RecoverPasswordForm : public QWidget
{
    Q_OBJECT

public:
    RecoverPasswordForm(const AuthPageContext &context, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();

private:
    QCoro::Task<> submitRecoverPassword();
    void setBusy(bool busy);
    void retranslate();

    AuthPageContext m_context;
    // Has to stay above m_email: members are initialised in the order of their declaration, and
    // the e-mail input is constructed with this pointer.
    AppForm *m_form;
    FormTextInput *m_email;
    SubmitButton *m_submit;
    bool m_busy = false;
};

// The title and the recovery form.
class RecoverPasswordPage : public QWidget
{
    Q_OBJECT

public:
    explicit RecoverPasswordPage(const AuthPageContext &context, QWidget *parent = nullptr);

private:
    void retranslate();

    AnimatedTitle *m_title;
};
