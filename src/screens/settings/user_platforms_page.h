#pragma once

#include "screens/settings/settings_context.h"
#include "screens/settings/settings_scroll_page.h"

#include <QList>

#include <qcoro/qcorotask.h>

class PlatformSelector;
class SubmitButton;

// "/settings/platforms": the platform selector over a copy of the profile's
// platforms and the button that saves the choice. Leaving without saving
// discards the ticks.
class UserPlatformsPage : public SettingsScrollPage
{
    Q_OBJECT

public:
    explicit UserPlatformsPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    const QList<int> &selection() const { return m_selection; }
    PlatformSelector *selector() const { return m_selector; }
    bool busy() const { return m_busy; }
    void save();

private:
    QCoro::Task<> saveUserPlatforms();
    void setBusy(bool busy);

    SettingsPageContext m_context;
    QList<int> m_selection;
    PlatformSelector *m_selector = nullptr;
    SubmitButton *m_submit = nullptr;
    bool m_busy = false;
};
