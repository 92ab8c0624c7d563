/*
 * Loads the camera and microphone choices from the preferences, matches them against the devices
 * present, and writes changed choices back. The constructor queues the first load. Both handlers
 * are queued, so a save sent during a load works from the state that load emitted. The preferences
 * store and the device list are made when first asked for and then kept.
 */
#include "blocs/room/media_settings_bloc.h"

#include "blocs/room/media_preference_keys.h"
#include "platform/log_and_pass.h"
#include "platform/settings_preferences_store.h"
#include "room/media_devices.h"
#include "room/room_sources.h"

namespace {

QString key(const char *name)
{
    return QLatin1String(name);
}

// The first device with the stored id; none when no id is stored or when that device is not in the
// list now.
std::optional<MediaDevice> deviceWithId(const MediaDeviceList &devices, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const MediaDevice &device : devices) {
        if (device.deviceId == *id)
            return device;
    }
    return std::nullopt;
}

} // namespace

MediaSettingsState MediaSettingsState::copyWith(bool video, bool audio, QString dimensions,
                                                std::optional<MediaDevice> newVideoDevice,
                                                std::optional<MediaDevice> newAudioDevice) const
{
    MediaSettingsState next = *this;
    next.videoOn = video;
    next.audioOn = audio;
    next.videoDimensions = std::move(dimensions);
    // A none here means "not given", so copyWith can set or replace a device but cannot clear one.
    if (newVideoDevice)
        next.videoDevice = std::move(newVideoDevice);
    if (newAudioDevice)
        next.audioDevice = std::move(newAudioDevice);
    return next;
}

MediaSettingsBloc::MediaSettingsBloc(DevicesSource devices, std::shared_ptr<PreferencesStore> preferences)
    : Bloc(QStringLiteral("MediaSettingsBloc"), MediaSettingsState{})
    , m_devicesSource(std::move(devices))
    , m_preferences(std::move(preferences))
{
    if (!m_devicesSource)
        m_devicesSource = [] { return roomsources::makeMediaDevices(); };
    // Both handlers are registered before the first load is added, so that event finds its
    // handler.
    on<LoadMediaSettingsEvent>(&MediaSettingsBloc::onLoad, EventMode::queued);
    on<SaveMediaSettingsEvent>(&MediaSettingsBloc::onSave, EventMode::queued);
    add(LoadMediaSettingsEvent{});
}

MediaSettingsBloc::~MediaSettingsBloc() = default;

// Dereferences the shared list, so the devices source must return an object, not null.
MediaDevices &MediaSettingsBloc::devices()
{
    return *sharedDevices();
}

std::shared_ptr<MediaDevices> MediaSettingsBloc::sharedDevices()
{
    if (!m_devices)
        m_devices = m_devicesSource();
    return m_devices;
}

PreferencesStore &MediaSettingsBloc::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_shared<SettingsPreferencesStore>();
    return *m_preferences;
}

QCoro::Task<> MediaSettingsBloc::onLoad(LoadMediaSettingsEvent, Emitter out)
{
    PreferencesStore &store = preferences();
    // Both switches count as off until a choice has been stored.
    bool videoOn = store.readBool(key(mediakeys::enableVideo)).value_or(false);
    bool audioOn = store.readBool(key(mediakeys::enableAudio)).value_or(false);
    const QString dimensions
        = store.readString(key(mediakeys::videoDimensions)).value_or(key(mediakeys::defaultVideoDimensions));

    // Keep the list alive across the wait: the holder may go meanwhile.
    const std::shared_ptr<MediaDevices> deviceList = sharedDevices();
    MediaDeviceList devices;
    // A failed listing is logged and leaves the list empty, so the load goes on as if no device
    // were connected and still emits a state.
    try {
        QCoro::Task<MediaDeviceList> listing = deviceList->enumerate();
        devices = co_await std::move(listing);
    } catch (...) {
        logFailure(QStringLiteral("MediaSettingsBloc: listing the media devices failed: "), std::current_exception());
    }
    // The bloc may have gone during the wait. The code below uses preferences() and state(), which
    // belong to it, so this check has to come first.
    if (!out.isActive())
        co_return;

    MediaDeviceList cameras;
    MediaDeviceList microphones;
    for (const MediaDevice &device : devices) {
        if (device.isVideoInput())
            cameras.append(device);
        else if (device.isAudioInput())
            microphones.append(device);
    }
    // A switch cannot be on without a device of its kind. With video stored as on and no camera
    // listed, the state says off; the stored value is not touched here.
    if (cameras.isEmpty())
        videoOn = false;
    if (microphones.isEmpty())
        audioOn = false;
    PreferencesStore &storeNow = preferences();
    const std::optional<MediaDevice> videoDevice
        = deviceWithId(cameras, storeNow.readString(key(mediakeys::videoDeviceId)));
    const std::optional<MediaDevice> audioDevice
        = deviceWithId(microphones, storeNow.readString(key(mediakeys::audioDeviceId)));
    out(state().copyWith(videoOn, audioOn, dimensions, videoDevice, audioDevice));
}

QCoro::Task<> MediaSettingsBloc::onSave(SaveMediaSettingsEvent event, Emitter out)
{
    // Values missing from the event come from the current state, and both switches are written
    // each time, not just the changed one.
    const MediaSettingsState &current = state();
    const bool videoOn = event.videoOn.value_or(current.videoOn);
    const bool audioOn = event.audioOn.value_or(current.audioOn);
    const std::optional<MediaDevice> videoDevice = event.videoDevice ? event.videoDevice : current.videoDevice;
    const std::optional<MediaDevice> audioDevice = event.audioDevice ? event.audioDevice : current.audioDevice;
    const QString dimensions = current.videoDimensions;

    PreferencesStore &store = preferences();
    store.writeBool(key(mediakeys::enableVideo), videoOn);
    store.writeBool(key(mediakeys::enableAudio), audioOn);
    // Without a device the stored id stays. If "cam-2" is stored but unplugged at the first load,
    // videoDevice is none, and saving only audioOn keeps "cam-2" for a later load to match.
    if (videoDevice)
        store.writeString(key(mediakeys::videoDeviceId), videoDevice->deviceId);
    if (audioDevice)
        store.writeString(key(mediakeys::audioDeviceId), audioDevice->deviceId);
    // The event carries no dimensions, so the state's own are written back; a first save thus
    // stores the default.
    store.writeString(key(mediakeys::videoDimensions), dimensions);
    out(current.copyWith(videoOn, audioOn, dimensions, videoDevice, audioDevice));
    co_return;
}
