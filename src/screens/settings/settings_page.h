#pragma once

#include "screens/settings/settings_context.h"
#include "screens/settings/settings_scroll_page.h"

class SettingsMenu;

// "/settings": the settings menu in a scroll view.
class SettingsPage : public SettingsScrollPage
{
    Q_OBJECT

public:
    explicit SettingsPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    SettingsMenu *menu() const { return m_menu; }

private:
    SettingsMenu *m_menu;
};
