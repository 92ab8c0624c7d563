/*
 * Declares a scrolling page that takes the room client as a callable, so the caller hands over a
 * way to obtain the client rather than the client itself.
 */
#pragma once

#include "screens/settings/settings_scroll_page.h"

#include <functional>
#include <memory>

class MediaDevicesView;
class MediaSettingsBloc;
class RoomClientFactory;
class SettingsHeader;

// "/settings/media": the media header and the device view.
class MediaSettingsPage : public SettingsScrollPage
{
    Q_OBJECT

public:
    MediaSettingsPage(std::shared_ptr<MediaSettingsBloc> media, std::function<RoomClientFactory *()> clients,
                      QWidget *parent = nullptr);

    // The widget stays the page's own; callers get a plain pointer to work with, not to delete.
    MediaDevicesView *devicesView() const { return m_view; }

private:
    SettingsHeader *m_header;
    MediaDevicesView *m_view;
};
