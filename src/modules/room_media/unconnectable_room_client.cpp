/*
 * Answers every request of a room that never connects, without keeping any state, so calls may
 * come in any order. Preparing and disconnecting succeed with an empty error, while the other
 * requests fail with reason(). All answers are posted to the event loop.
 */
#include "modules/room_media/unconnectable_room_client.h"

#include <QTimer>

namespace {

// Drops the handler, so no room event is ever delivered; the outcome of a request is known from
// its callback alone.
class SilentListener final : public RoomEventListener
{
public:
    void setHandler(std::function<void(const RoomEvent &)>) override {}
};

} // namespace

QString UnconnectableRoomClient::reason()
{
    return QStringLiteral("this build has no media server client, so a room cannot be joined");
}

// The zero timer makes done run after the requesting call has returned. As this is the timer's
// context, destroying the room first drops the answer. The lambda copies error because the
// reference may be gone by then.
void UnconnectableRoomClient::answer(RoomDone done, const QString &error)
{
    QTimer::singleShot(0, this, [done, error] { done(error); });
}

std::shared_ptr<RoomEventListener> UnconnectableRoomClient::createListener()
{
    return std::make_shared<SilentListener>();
}

// Succeeds although nothing is prepared, so the failure first shows at connect().
void UnconnectableRoomClient::prepareConnection(const QString &, const QString &, RoomDone done)
{
    answer(std::move(done), {});
}

void UnconnectableRoomClient::connect(const RoomConnectOptions &, RoomDone done)
{
    answer(std::move(done), reason());
}

// There is no connection to close, so clean-up after a failed connect completes without an error.
void UnconnectableRoomClient::disconnect(RoomDone done)
{
    answer(std::move(done), {});
}

// The flag is ignored: switching off fails just as switching on does.
void UnconnectableRoomClient::setMicrophoneEnabled(bool, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::setCameraEnabled(bool, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::setScreenShareEnabled(bool, const QString &, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::publishScreenShare(const ScreenShareTrackOptions &, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::restartCamera(bool, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::setSubscribed(const QString &, const QString &, bool, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::setPreferredFrameRate(const QString &, const QString &, int, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::setPreferredQuality(const QString &, const QString &, VideoQuality, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::switchAudioInput(const QString &, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::switchAudioOutput(const QString &, RoomDone done)
{
    answer(std::move(done), reason());
}

void UnconnectableRoomClient::switchVideoInput(const QString &, RoomDone done)
{
    answer(std::move(done), reason());
}

// Bypasses answer() because this callback also takes a list, which is empty here.
void UnconnectableRoomClient::screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done)
{
    QTimer::singleShot(0, this, [done] { done({}, reason()); });
}
