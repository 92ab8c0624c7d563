/*
 * Creates the menu and hands it to the scroll page, so content() can be cast back to SettingsMenu.
 */
#include "screens/settings/settings_page.h"

#include "screens/settings/settings_menu.h"

SettingsPage::SettingsPage(const SettingsPageContext &context, QWidget *parent)
    : SettingsScrollPage(new SettingsMenu(context.navigation), parent)
    , m_menu(static_cast<SettingsMenu *>(content()))
{
    setObjectName(QStringLiteral("settings_page"));
}
