/*
 * Builds the profile editing page around one image uploader: the public constructor makes it and
 * delegates to the private one, so the page and its view hold the same object.
 */
#include "screens/settings/edit_profile_page.h"

#include "blocs/settings/profile_image_uploader.h"
#include "screens/settings/user_settings_view.h"

namespace {

// The uploader comes first so that the view can be handed it.
ProfileImageUploader *makeUploader(const SettingsPageContext &context)
{
    return new ProfileImageUploader(context.users);
}

} // namespace

EditProfilePage::EditProfilePage(const SettingsPageContext &context, QWidget *parent)
    : EditProfilePage(context, makeUploader(context), parent)
{
}

EditProfilePage::EditProfilePage(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent)
    : SettingsScrollPage(new UserSettingsView(context, uploader), parent, 1400)
    , m_uploader(uploader)
    , m_view(static_cast<UserSettingsView *>(content()))
{
    setObjectName(QStringLiteral("edit_profile_page"));
    // From here on the page's QObject tree deletes the uploader.
    m_uploader->setParent(this);
}
