#pragma once

#include "room/media_device.h"
#include "screens/room/room_control_button.h"

class RoomPopupMenu;

// The loudspeaker of the room's bar: a never-active control whose press lists the audio
// outputs, the one in use marked.
class AudioOutputSelector : public RoomControlButton
{
    Q_OBJECT

public:
    explicit AudioOutputSelector(QWidget *parent = nullptr);

    void setDevices(const MediaDeviceList &devices, const QString &selectedId);
    const MediaDeviceList &devices() const { return m_devices; }
    QString selectedId() const { return m_selectedId; }
    RoomPopupMenu *menu() const { return m_menu; }
    void openMenu();
    void retranslate();

signals:
    void deviceChosen(const MediaDevice &device);

private:
    MediaDeviceList m_devices;
    QString m_selectedId;
    RoomPopupMenu *m_menu;
};
