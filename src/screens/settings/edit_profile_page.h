#pragma once

#include "screens/settings/settings_context.h"
#include "screens/settings/settings_scroll_page.h"

class ProfileImageUploader;
class UserSettingsView;

// "/settings/edit-profile": the profile form, the avatar editor and the account
// deletion. The page owns the avatar uploader its views share.
class EditProfilePage : public SettingsScrollPage
{
    Q_OBJECT

public:
    explicit EditProfilePage(const SettingsPageContext &context, QWidget *parent = nullptr);

    ProfileImageUploader *uploader() const { return m_uploader; }
    UserSettingsView *view() const { return m_view; }

private:
    EditProfilePage(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent);

    ProfileImageUploader *m_uploader;
    UserSettingsView *m_view;
};
