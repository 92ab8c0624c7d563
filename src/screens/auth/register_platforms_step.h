/*
 * A widget that joins a platform selector and a submit button, holds the sign-up request, and
 * declares a private coroutine next to its public submit().
 */
#pragma once

#include "screens/auth/auth_page_context.h"
#include "services/register_request.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class PlatformSelector;
class SubmitButton;

// The second sign-up step: the platforms the user owns, then the account is
// created.
class RegisterPlatformsStep : public QWidget
{
    Q_OBJECT

public:
    RegisterPlatformsStep(const AuthPageContext &context, RegisterRequest *request, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();
    PlatformSelector *selector() const { return m_selector; }

private:
    QCoro::Task<> submitRegisterPlatforms();
    void setBusy(bool busy);
    void retranslate();

    AuthPageContext m_context;
    // A raw pointer handed in by the creator, so the request must stay alive while the step uses
    // it.
    RegisterRequest *m_request;
    PlatformSelector *m_selector;
    SubmitButton *m_submit;
    bool m_busy = false;
};
