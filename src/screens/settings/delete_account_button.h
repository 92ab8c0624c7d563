#pragma once

#include "components/buttons/link_button.h"
#include "screens/settings/delete_account_dialog.h"
#include "screens/settings/settings_context.h"

#include <QPointer>

// The red "delete account" text button; it opens the password question.
class DeleteAccountButton : public LinkButton
{
    Q_OBJECT

public:
    explicit DeleteAccountButton(const SettingsPageContext &context, QWidget *parent = nullptr);

    // The open dialog, if any.
    DeleteAccountDialog *dialog() const { return m_dialog; }

private:
    void openDialog();

    SettingsPageContext m_context;
    QPointer<DeleteAccountDialog> m_dialog;
};
