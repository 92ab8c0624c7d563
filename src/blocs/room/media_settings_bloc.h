#pragma once

#include "platform/bloc.h"
#include "room/media_device.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MediaDevices;
class PreferencesStore;

// The media-device choices of the live room, kept in the preferences.
struct MediaSettingsState {
    bool videoOn = false;
    bool audioOn = false;
    std::optional<MediaDevice> videoDevice;
    std::optional<MediaDevice> audioDevice;
    QString videoDimensions = QStringLiteral("h720_169");

    // Both switches and the dimensions always; a device not given keeps the old one.
    MediaSettingsState copyWith(bool video, bool audio, QString dimensions,
                                std::optional<MediaDevice> newVideoDevice = std::nullopt,
                                std::optional<MediaDevice> newAudioDevice = std::nullopt) const;

    bool operator==(const MediaSettingsState &) const = default;
};

// Reads the preferences and devices again (also what sign-out sends).
struct LoadMediaSettingsEvent {};

// Each value not given keeps the current one.
struct SaveMediaSettingsEvent {
    std::optional<bool> videoOn;
    std::optional<bool> audioOn;
    std::optional<MediaDevice> videoDevice;
    std::optional<MediaDevice> audioDevice;

    bool operator==(const SaveMediaSettingsEvent &) const = default;
};

// Loads and saves run one at a time in arrival order: a choice saved while a load still
// enumerates the devices is applied after that load, never overwritten by it.
class MediaSettingsBloc final : public Bloc<MediaSettingsState>
{
public:
    using DevicesSource = std::function<std::shared_ptr<MediaDevices>()>;

    // devices makes the device list, by default the late module's or a test build's stand-in
    // (roomsources::makeMediaDevices); preferences none: the user's preferences file.
    // Loads at once.
    explicit MediaSettingsBloc(DevicesSource devices = {}, std::shared_ptr<PreferencesStore> preferences = {});
    ~MediaSettingsBloc() override;

    // The device list, made at the first call.
    MediaDevices &devices();
    std::shared_ptr<MediaDevices> sharedDevices();
    PreferencesStore &preferences();

private:
    QCoro::Task<> onLoad(LoadMediaSettingsEvent event, Emitter out);
    QCoro::Task<> onSave(SaveMediaSettingsEvent event, Emitter out);

    DevicesSource m_devicesSource;
    std::shared_ptr<MediaDevices> m_devices;
    std::shared_ptr<PreferencesStore> m_preferences;
};
