#pragma once

#include "room/media_device.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DropdownFormField;
class MediaPreview;
class MediaSettingsBloc;
class QLabel;
class RoomClientFactory;
class ToggleSwitch;

// The media settings' controls: the camera preview, the camera and microphone switches and
// their device pickers. When it opens and whenever the devices change it corrects the saved
// choices to what is present (a switch without its device goes off, a missing or unset
// device becomes the first one). Fixed English texts, as in every language.
class MediaDevicesView : public QWidget
{
    Q_OBJECT

public:
    using ClientsSource = std::function<RoomClientFactory *()>;

    MediaDevicesView(std::shared_ptr<MediaSettingsBloc> media, ClientsSource clients, QWidget *parent = nullptr);
    ~MediaDevicesView() override;

    MediaPreview *preview() const { return m_preview; }
    const MediaDeviceList &cameras() const { return m_cameras; }
    const MediaDeviceList &microphones() const { return m_microphones; }
    const std::optional<MediaDevice> &selectedCamera() const { return m_selectedCamera; }
    const std::optional<MediaDevice> &selectedMicrophone() const { return m_selectedMicrophone; }

private:
    void onDevicesChanged(const MediaDeviceList &devices);
    void onState();
    void refreshPreview();
    void showControls();

    std::shared_ptr<MediaSettingsBloc> m_media;
    MediaDeviceList m_cameras;
    MediaDeviceList m_microphones;
    std::optional<MediaDevice> m_selectedCamera;
    std::optional<MediaDevice> m_selectedMicrophone;

    MediaPreview *m_preview;
    ToggleSwitch *m_cameraSwitch;
    QLabel *m_noCamera;
    DropdownFormField *m_cameraPicker;
    ToggleSwitch *m_microphoneSwitch;
    QLabel *m_noMicrophone;
    DropdownFormField *m_microphonePicker;
};
