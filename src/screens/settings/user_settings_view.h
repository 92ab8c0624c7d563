#pragma once

#include "screens/settings/settings_context.h"

#include <QWidget>

class AvatarEditor;
class DeleteAccountButton;
class OutlinedButton;
class PlainText;
class ProfileForm;
class ProfileImageUploader;
class QStackedLayout;
class SettingsProfileBloc;

// The edit-profile page's content: it loads the profile once per visit, shows
// a spinner meanwhile and, when the load fails, the reason with a retry
// button. Loaded, it shows the avatar card, the delete button and the form.
class UserSettingsView : public QWidget
{
    Q_OBJECT

public:
    UserSettingsView(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent = nullptr);

    SettingsProfileBloc *bloc() const { return m_bloc; }
    ProfileForm *form() const { return m_form; }
    AvatarEditor *avatar() const { return m_avatar; }

private:
    void onState();
    void buildContent();
    void retranslate();

    SettingsPageContext m_context;
    ProfileImageUploader *m_uploader;
    SettingsProfileBloc *m_bloc;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_failed;
    PlainText *m_failedTitle;
    OutlinedButton *m_retry;
    QWidget *m_content = nullptr;
    ProfileForm *m_form = nullptr;
    AvatarEditor *m_avatar = nullptr;
};
