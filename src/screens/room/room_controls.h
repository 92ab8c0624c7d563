#pragma once

#include "room/media_device.h"
#include "room/room_client.h"
#include "screens/room/room_view_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AudioOutputSelector;
class DeviceSelectButton;
class FlowLayout;
class LeaveCallButton;
class RoomControlButton;

// The bar along the bottom of the room's stage: microphone, audio output, camera, camera
// switch, screen sharing and leave, in a centred wrapping row. Each control shows what the
// local participant has now (read at every refresh); the devices follow the change
// notifications. Media changes go to the room directly; only leaving goes through the holder.
// A failure ends at its action, logged (and reported where nothing else answers it).
class RoomControls : public QWidget
{
    Q_OBJECT

public:
    explicit RoomControls(RoomViewContext context, QWidget *parent = nullptr);

    void setRoom(std::shared_ptr<RoomClient> room);
    // Reads the local participant again.
    void refresh();

    // The items, in the row's order (a control and its device-choice form share a place).
    RoomControlButton *microphoneButton() const { return m_microphone; }
    DeviceSelectButton *microphoneSelect() const { return m_microphoneSelect; }
    AudioOutputSelector *audioOutput() const { return m_output; }
    RoomControlButton *cameraButton() const { return m_camera; }
    DeviceSelectButton *cameraSelect() const { return m_cameraSelect; }
    RoomControlButton *cameraSwitch() const { return m_switch; }
    RoomControlButton *screenShareButton() const { return m_screen; }
    LeaveCallButton *leaveButton() const { return m_leave; }
    bool frontCamera() const { return m_front; }

    void enableAudio();
    void disableAudio();
    void enableVideo();
    void disableVideo();
    void selectAudioInput(const MediaDevice &device);
    void selectAudioOutput(const MediaDevice &device);
    void selectVideoInput(const MediaDevice &device);
    void toggleCamera();
    void enableScreenShare();
    void disableScreenShare();
    void leaveCall();
    void onDevicesChanged(const MediaDeviceList &devices);
    void retranslate();

signals:
    // An action's answer came (tests wait on it).
    void actionFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> enumerateDevices();
    QCoro::Task<> shareScreen();
    QCoro::Task<> confirmLeave();
    void selectDevice(const QString &kind, const MediaDevice &device);
    RoomDone answer(QString failureContext, bool report);

    RoomViewContext m_context;
    std::shared_ptr<RoomClient> m_room;
    MediaDeviceList m_audioInputs;
    MediaDeviceList m_audioOutputs;
    MediaDeviceList m_videoInputs;
    bool m_front = true;
    bool m_microphoneOn = false;
    bool m_cameraOn = false;
    bool m_sharing = false;
    RoomControlButton *m_microphone;
    DeviceSelectButton *m_microphoneSelect;
    AudioOutputSelector *m_output;
    RoomControlButton *m_camera;
    DeviceSelectButton *m_cameraSelect;
    RoomControlButton *m_switch;
    RoomControlButton *m_screen;
    LeaveCallButton *m_leave;
};
