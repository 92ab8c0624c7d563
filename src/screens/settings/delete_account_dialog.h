#pragma once

#include "components/feedback/modal_barrier.h"
#include "screens/settings/settings_context.h"

#include <qcoro/qcorotask.h>

class AppForm;
class FormTextInput;
class LinkButton;
class QLabel;

// Asks for the password before the account is deleted. A refusal (a wrong
// password) shows the server's reason and keeps the dialog open; a deletion
// signs out and leaves for the start page a second later.
class DeleteAccountDialog : public ModalBarrier
{
    Q_OBJECT

public:
    explicit DeleteAccountDialog(const SettingsPageContext &context, QWidget *parent = nullptr);

    void submit();
    bool busy() const { return m_busy; }

private:
    QCoro::Task<> submitDeleteAccount();

    SettingsPageContext m_context;
    AppForm *m_form;
    FormTextInput *m_password;
    LinkButton *m_cancel;
    LinkButton *m_delete;
    bool m_busy = false;
};
