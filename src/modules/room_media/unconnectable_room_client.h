/*
 * Fills the whole room interface without a server: queries return empty values at once, while
 * requests report through their callback later. The QObject base gives those delayed answers a
 * context, so they end with the object.
 */
#pragma once

#include "room/room_client.h"

#include <QObject>

// The room of a build without a media server client: it can be made, listened to and given
// tracks, but connecting fails with the reason, so a join ends in the error state.
class UnconnectableRoomClient final : public QObject, public RoomClient
{
    Q_OBJECT

public:
    // Static, so the text can be had without making a room.
    static QString reason();

    std::shared_ptr<RoomEventListener> createListener() override;
    void prepareConnection(const QString &url, const QString &token, RoomDone done) override;
    // This and disconnect() hide the QObject functions of the same names, so a signal connection
    // made inside this class must be written QObject::connect.
    void connect(const RoomConnectOptions &options, RoomDone done) override;
    void disconnect(RoomDone done) override;
    // Does not cancel answers already posted; they still arrive while the object lives.
    void dispose() override {}

    QList<RoomParticipant> remoteParticipants() const override { return {}; }
    // No local participant exists at any time, so callers must handle the empty optional.
    std::optional<RoomParticipant> localParticipant() const override { return std::nullopt; }

    void setMicrophoneEnabled(bool enabled, RoomDone done) override;
    void setCameraEnabled(bool enabled, RoomDone done) override;
    void setScreenShareEnabled(bool enabled, const QString &sourceId, RoomDone done) override;
    void publishScreenShare(const ScreenShareTrackOptions &options, RoomDone done) override;
    void restartCamera(bool frontCamera, RoomDone done) override;
    void switchAudioInput(const QString &deviceId, RoomDone done) override;
    void switchAudioOutput(const QString &deviceId, RoomDone done) override;
    void switchVideoInput(const QString &deviceId, RoomDone done) override;
    // Stays empty after switchAudioInput() too, since that request fails.
    QString selectedAudioInput() const override { return {}; }
    QString selectedAudioOutput() const override { return {}; }
    QString selectedVideoInput() const override { return {}; }
    void screenSources(std::function<void(const QList<ScreenSource> &, const QString &error)> done) override;
    void setSubscribed(const QString &identity, const QString &publicationSid, bool subscribed, RoomDone done) override;
    void setPreferredFrameRate(const QString &identity, const QString &publicationSid, int fps, RoomDone done) override;
    void setPreferredQuality(const QString &identity, const QString &publicationSid, VideoQuality quality,
                             RoomDone done) override;
    // Callers must check for null before using the view.
    QWidget *createVideoView(const QString &, QWidget *) override { return nullptr; }
    // The levels callback is neither kept nor called.
    std::unique_ptr<AudioVisualizer> createAudioVisualizer(const QString &, int,
                                                           std::function<void(const QList<float> &)>) override
    {
        return nullptr;
    }

private:
    // An empty error means success.
    void answer(RoomDone done, const QString &error);
};
