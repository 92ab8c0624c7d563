/*
 * Stacks a header and the device controls in the scroll page's content widget, handing the bloc
 * and the client source on to the controls.
 */
#include "screens/settings/media_settings_page.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "screens/settings/media_devices_view.h"
#include "screens/settings/settings_header.h"

#include <QVBoxLayout>

MediaSettingsPage::MediaSettingsPage(std::shared_ptr<MediaSettingsBloc> media,
                                     std::function<RoomClientFactory *()> clients, QWidget *parent)
    : SettingsScrollPage(new QWidget, parent, 400 + 2 * 20)
    , m_header(new SettingsHeader(AppIcon::microphoneOutline, style::colour::green, content()))
    , m_view(new MediaDevicesView(std::move(media), std::move(clients), content()))
{
    setObjectName(QStringLiteral("media_settings_page"));
    auto *layout = new QVBoxLayout(content());
    // The side margins match the 2 * 20 in the width of 440 given to the base, which leaves 400
    // for the view, its maximum width.
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addSpacing(36);
    layout->addWidget(m_view);
    layout->addStretch(1);
    // This page's texts are English in every language.
    m_header->setTexts(QStringLiteral("Media Settings"));
}
