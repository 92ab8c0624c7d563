/*
 * Keeps the camera and microphone controls in step with the devices present and with the media
 * bloc's state. Clicks and picks become save events for the bloc; its state changes come back
 * through onState(), which redraws the controls and the preview. Device lists arrive from one
 * enumeration at construction and from later change signals, both through onDevicesChanged(),
 * which also saves corrections. The lists start empty, so until the first one arrives the view
 * shows no devices.
 */
#include "screens/settings/media_devices_view.h"

#include "blocs/room/media_preference_keys.h"
#include "blocs/room/media_settings_bloc.h"
#include "components/buttons/toggle_switch.h"
#include "components/forms/dropdown_form_field.h"
#include "components/style/app_style.h"
#include "platform/preferences_store.h"
#include "platform/spawn.h"
#include "room/media_devices.h"
#include "screens/settings/media_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Gives nullopt both for no id and for an id that is not in the list, so callers can treat an
// unplugged device like an unset one.
std::optional<MediaDevice> withId(const MediaDeviceList &devices, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const MediaDevice &device : devices) {
        if (device.deviceId == *id)
            return device;
    }
    return std::nullopt;
}

// The device id is the item's value and the label its text, which is why setValue() and the
// changed signal deal in ids.
QList<DropdownItem> itemsOf(const MediaDeviceList &devices)
{
    QList<DropdownItem> items;
    for (const MediaDevice &device : devices)
        items.append({device.deviceId, device.label, std::nullopt});
    return items;
}

QLabel *text(const QString &content, int pixelSize, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::withOpacity(style::colour::white, opacity));
    label->setPalette(palette);
    return label;
}

// A switch row: the name and, without any device, the note below it on the left; the switch
// on the right.
QWidget *switchRow(QLabel *name, QLabel *note, ToggleSwitch *toggle, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(note);
    // The stretch gives the texts the spare width and pushes the switch to the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

DropdownFormField *picker(const QString &name, const QString &hint, QWidget *parent)
{
    // The null form leaves the pickers outside any form; their values are saved through the
    // changed signal instead.
    auto *field = new DropdownFormField(name, nullptr, parent);
    field->setObjectName(name);
    field->setLabel(hint);
    return field;
}

} // namespace

MediaDevicesView::MediaDevicesView(std::shared_ptr<MediaSettingsBloc> media, ClientsSource clients, QWidget *parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_preview(new MediaPreview(std::move(clients), this))
    , m_cameraSwitch(new ToggleSwitch(style::colour::green, this))
    , m_noCamera(text(QStringLiteral("No camera detected"), 12, 0.54, this))
    , m_cameraPicker(picker(QStringLiteral("camera_picker"), QStringLiteral("Select Camera"), this))
    , m_microphoneSwitch(new ToggleSwitch(style::colour::green, this))
    , m_noMicrophone(text(QStringLiteral("No microphone detected"), 12, 0.54, this))
    , m_microphonePicker(picker(QStringLiteral("microphone_picker"), QStringLiteral("Select Microphone"), this))
{
    setObjectName(QStringLiteral("media_devices_view"));
    setMaximumWidth(400);
    m_cameraSwitch->setObjectName(QStringLiteral("camera_switch"));
    m_cameraSwitch->setAccessibleName(QStringLiteral("Camera"));
    m_microphoneSwitch->setObjectName(QStringLiteral("microphone_switch"));
    m_microphoneSwitch->setAccessibleName(QStringLiteral("Microphone"));
    m_noCamera->setObjectName(QStringLiteral("no_camera"));
    m_noMicrophone->setObjectName(QStringLiteral("no_microphone"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addWidget(switchRow(text(QStringLiteral("Camera:"), 16, 1, this), m_noCamera, m_cameraSwitch, this));
    layout->addSpacing(10);
    layout->addWidget(m_cameraPicker);
    layout->addSpacing(25);
    layout->addWidget(
        switchRow(text(QStringLiteral("Microphone:"), 16, 1, this), m_noMicrophone, m_microphoneSwitch, this));
    layout->addSpacing(10);
    layout->addWidget(m_microphonePicker);
    setTabOrder(m_cameraSwitch, m_cameraPicker);
    setTabOrder(m_cameraPicker, m_microphoneSwitch);
    setTabOrder(m_microphoneSwitch, m_microphonePicker);

    // The event's fields are camera on, microphone on, camera device and microphone device; each
    // control fills just its own. The clicked signal comes from the user and not from
    // setChecked(), so showControls() can update a switch without causing another save.
    connect(m_cameraSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_media->add(SaveMediaSettingsEvent{on, std::nullopt, std::nullopt, std::nullopt});
    });
    connect(m_microphoneSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_media->add(SaveMediaSettingsEvent{std::nullopt, on, std::nullopt, std::nullopt});
    });
    // An id that has left the list since the picker was filled finds no device and saves nothing.
    connect(m_cameraPicker, &DropdownFormField::changed, this, [this](const QVariant &value) {
        if (const auto camera = withId(m_cameras, value.toString()))
            m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, camera, std::nullopt});
    });
    connect(m_microphonePicker, &DropdownFormField::changed, this, [this](const QVariant &value) {
        if (const auto microphone = withId(m_microphones, value.toString()))
            m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, std::nullopt, microphone});
    });
    connect(m_media.get(), &BlocBase::stateChanged, this, &MediaDevicesView::onState);

    MediaDevices &devices = m_media->devices();
    // Connected before the watch starts, so that a change reported right away is not missed.
    connect(&devices, &MediaDevices::devicesChanged, this, &MediaDevicesView::onDevicesChanged);
    devices.watchChanges();
    // Draws the state before any device is known: both switches disabled, both notes visible.
    showControls();
    const std::shared_ptr<MediaDevices> list = m_media->sharedDevices();
    const QPointer<MediaDevicesView> self(this);
    // The lambda captures nothing and takes parameters because a coroutine copies its parameters
    // into its frame, while captures would die with the temporary lambda at the first suspension.
    // The shared pointer keeps the device source alive during the wait, and the QPointer skips the
    // result if the view has gone.
    spawn(
        [](std::shared_ptr<MediaDevices> list, QPointer<MediaDevicesView> self) -> QCoro::Task<> {
            QCoro::Task<MediaDeviceList> listing = list->enumerate();
            const MediaDeviceList found = co_await std::move(listing);
            if (self)
                self->onDevicesChanged(found);
        }(list, self),
        QStringLiteral("MediaDevicesView"));
}

MediaDevicesView::~MediaDevicesView() = default;

void MediaDevicesView::onDevicesChanged(const MediaDeviceList &devices)
{
    // The lists are rebuilt from scratch on each report, and devices that are neither video nor
    // audio inputs are dropped: two cameras, a microphone and a speaker give two cameras and one
    // microphone.
    m_cameras.clear();
    m_microphones.clear();
    for (const MediaDevice &device : devices) {
        if (device.isVideoInput())
            m_cameras.append(device);
        else if (device.isAudioInput())
            m_microphones.append(device);
    }
    showControls();

    // A switch without its kind of device is saved off, also when the load already turned it
    // off in the state but the preferences still say on.
    const MediaSettingsState state = m_media->state();
    // The state above is a copy, so the checks below compare against the values from before these
    // saves even if an event changes the bloc's state meanwhile.
    const PreferencesStore &preferences = m_media->preferences();
    const bool videoStoredOn = preferences.readBool(QLatin1String(mediakeys::enableVideo)).value_or(false);
    const bool audioStoredOn = preferences.readBool(QLatin1String(mediakeys::enableAudio)).value_or(false);
    // A preference that was never stored counts as off. With no camera, state off and preference
    // on, the event is still sent; with both off nothing is saved.
    if (m_cameras.isEmpty() && (state.videoOn || videoStoredOn))
        m_media->add(SaveMediaSettingsEvent{false, std::nullopt, std::nullopt, std::nullopt});
    if (m_microphones.isEmpty() && (state.audioOn || audioStoredOn))
        m_media->add(SaveMediaSettingsEvent{std::nullopt, false, std::nullopt, std::nullopt});

    const std::optional<QString> storedCamera = preferences.readString(QLatin1String(mediakeys::videoDeviceId));
    const std::optional<QString> storedMicrophone = preferences.readString(QLatin1String(mediakeys::audioDeviceId));
    // The stored choice, else the state's, else the first device present.
    const auto choose = [](const MediaDeviceList &present, const std::optional<QString> &stored,
                           const std::optional<MediaDevice> &current) -> std::optional<MediaDevice> {
        if (present.isEmpty())
            return std::nullopt;
        // A stored id wins even when its device is absent, and the state's device is then not
        // tried. With devices x and a present, b stored and a in the state, the search for b fails
        // and x is chosen.
        const std::optional<QString> wanted
            = stored ? stored : (current ? std::optional(current->deviceId) : std::nullopt);
        return withId(present, wanted).value_or(present.first());
    };
    const std::optional<MediaDevice> camera = choose(m_cameras, storedCamera, state.videoDevice);
    const std::optional<MediaDevice> microphone = choose(m_microphones, storedMicrophone, state.audioDevice);
    // Saved only when the choice differs from the state, so a repeated report of the same devices
    // adds no event. Without any camera the state's device is left as it is.
    if (camera && (!state.videoDevice || state.videoDevice->deviceId != camera->deviceId))
        m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, camera, std::nullopt});
    if (microphone && (!state.audioDevice || state.audioDevice->deviceId != microphone->deviceId))
        m_media->add(SaveMediaSettingsEvent{std::nullopt, std::nullopt, std::nullopt, microphone});

    // The corrected choice is shown at once instead of waiting for the bloc to report it back.
    m_selectedCamera = camera;
    m_selectedMicrophone = microphone;
    showControls();
    refreshPreview();
}

// The bloc's state replaces the local selection, so a choice made elsewhere appears here too.
void MediaDevicesView::onState()
{
    const MediaSettingsState &state = m_media->state();
    m_selectedCamera = state.videoDevice;
    m_selectedMicrophone = state.audioDevice;
    showControls();
    refreshPreview();
}

void MediaDevicesView::refreshPreview()
{
    // Passing no camera makes the preview stop its track, so switching video off also releases the
    // camera.
    if (!m_media->state().videoOn) {
        m_preview->show(std::nullopt);
        return;
    }
    // Falls back to the first camera while the state names none. If there is no camera at all, the
    // preview keeps its last wish.
    const std::optional<MediaDevice> camera
        = m_selectedCamera ? m_selectedCamera : (m_cameras.isEmpty() ? std::nullopt : std::optional(m_cameras.first()));
    if (camera)
        m_preview->show(camera->deviceId);
}

void MediaDevicesView::showControls()
{
    const MediaSettingsState &state = m_media->state();
    const bool anyCamera = !m_cameras.isEmpty();
    const bool anyMicrophone = !m_microphones.isEmpty();
    m_cameraSwitch->setEnabled(anyCamera);
    // A saved "on" without a device shows as off and disabled; the state itself is corrected in
    // onDevicesChanged().
    m_cameraSwitch->setChecked(anyCamera && state.videoOn);
    m_noCamera->setVisible(!anyCamera);
    m_microphoneSwitch->setEnabled(anyMicrophone);
    m_microphoneSwitch->setChecked(anyMicrophone && state.audioOn);
    m_noMicrophone->setVisible(!anyMicrophone);

    m_cameraPicker->setItems(itemsOf(m_cameras));
    m_cameraPicker->setValue(m_selectedCamera ? QVariant(m_selectedCamera->deviceId) : QVariant());
    // Visibility follows the state alone, so a picker may show with an empty list while the first
    // enumeration is still running.
    m_cameraPicker->setVisible(state.videoOn);
    m_microphonePicker->setItems(itemsOf(m_microphones));
    m_microphonePicker->setValue(m_selectedMicrophone ? QVariant(m_selectedMicrophone->deviceId) : QVariant());
    m_microphonePicker->setVisible(state.audioOn);
}
