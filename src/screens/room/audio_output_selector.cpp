/*
 * Opens a menu of audio outputs when pressed and reports the chosen one by a signal. setDevices()
 * stores the list and the id in use, and openMenu() builds the rows from them at each press. A
 * choice does not change m_selectedId here: the mark moves only after the owner calls setDevices()
 * with the new id.
 */
#include "screens/room/audio_output_selector.h"

#include "components/i18n/language_follower.h"
#include "screens/room/device_choices.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/room_style.h"

AudioOutputSelector::AudioOutputSelector(QWidget *parent)
    : RoomControlButton(roomstyle::colour::accentBlue, AppIcon::volumeUp, AppIcon::volumeUp, parent)
    , m_menu(new RoomPopupMenu(this))
{
    setObjectName(QStringLiteral("roomAudioOutput"));
    connect(this, &QAbstractButton::clicked, this, &AudioOutputSelector::openMenu);
    connect(m_menu, &RoomPopupMenu::chosen, this, [this](const QVariant &value) {
        // The menu passes back only an id. If setDevices() has replaced the list meanwhile and the
        // device is gone, nothing is emitted.
        if (const std::optional<MediaDevice> device = chosenDevice(m_devices, value))
            emit deviceChosen(*device);
    });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void AudioOutputSelector::retranslate()
{
    setDescription(appTexts().liveRoom().controls().selectAudioOutput());
}

void AudioOutputSelector::setDevices(const MediaDeviceList &devices, const QString &selectedId)
{
    m_devices = devices;
    m_selectedId = selectedId;
}

void AudioOutputSelector::openMenu()
{
    m_menu->open(RoomPopupMenu::radioItems(deviceChoices(m_devices), m_selectedId,
                                           QColor::fromRgba(roomstyle::colour::accentBlue)));
}
