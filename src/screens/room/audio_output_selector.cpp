#include "screens/room/audio_output_selector.h"

#include "components/i18n/language_follower.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/room_style.h"

AudioOutputSelector::AudioOutputSelector(QWidget *parent)
    : RoomControlButton(roomstyle::colour::accentBlue, AppIcon::volumeUp, AppIcon::volumeUp, parent)
    , m_menu(new RoomPopupMenu(this))
{
    setObjectName(QStringLiteral("roomAudioOutput"));
    connect(this, &QAbstractButton::clicked, this, &AudioOutputSelector::openMenu);
    connect(m_menu, &RoomPopupMenu::chosen, this, [this](const QVariant &value) {
        for (const MediaDevice &device : std::as_const(m_devices)) {
            if (device.deviceId == value.toString()) {
                emit deviceChosen(device);
                return;
            }
        }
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
    QList<QPair<QVariant, QString>> choices;
    for (const MediaDevice &device : std::as_const(m_devices))
        choices.append({device.deviceId, device.label.isEmpty() ? device.deviceId : device.label});
    m_menu->open(RoomPopupMenu::radioItems(choices, m_selectedId, QColor::fromRgba(roomstyle::colour::accentBlue)));
}
