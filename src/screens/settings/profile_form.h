#pragma once

#include "screens/settings/settings_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class DropdownFormField;
class FormTextInput;
class PlainText;
class SubmitButton;

// The profile fields (name, user name, e-mail, who may invite) and the update
// button. The fields start from the profile state as it is when the form is
// built. A refused save shows the server's reason and changes no field.
class ProfileForm : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileForm(const SettingsPageContext &context, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void submit();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> submitProfile();
    void setBusy(bool busy);
    void retranslate();

    SettingsPageContext m_context;
    AppForm *m_form;
    PlainText *m_heading;
    FormTextInput *m_name;
    FormTextInput *m_username;
    FormTextInput *m_email;
    DropdownFormField *m_availability;
    SubmitButton *m_submit;
    bool m_busy = false;
};
