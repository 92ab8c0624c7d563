#pragma once

#include "blocs/room/participant_tracks.h"
#include "database/tables/user_table.h"
#include "room/room_client.h"
#include "screens/room/room_view_context.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class NoVideoPlaceholder;
class ParticipantInfoBar;
class ParticipantMenu;
class SoundWaveform;
class QHBoxLayout;

// One participant's tile: its video (or the user's picture, or the crossed-out camera), the
// sound bars, the information bar with, on a remote tile, the menus above it, and the speaking
// frame. It looks its user up by the participant's identity and drops the answer of an
// identity it no longer shows.
class ParticipantTile : public QWidget
{
    Q_OBJECT

public:
    enum class Picture { video, picture, placeholder };

    ParticipantTile(std::shared_ptr<RoomClient> room, ParticipantTrack track, const RoomViewContext &context,
                    QWidget *parent = nullptr);
    ~ParticipantTile() override;

    // The same tile given a newer copy of its entry (or another participant).
    void setTrack(const ParticipantTrack &track);
    const ParticipantTrack &track() const { return m_track; }
    bool isLocal() const { return m_track.participant.isLocal; }

    Picture picture() const;
    bool isSpeakingFrameShown() const;
    ParticipantInfoBar *infoBar() const { return m_infoBar; }
    SoundWaveform *waveform() const { return m_waveform; }
    QWidget *videoView() const { return m_video; }
    QList<ParticipantMenu *> menus() const;
    const std::optional<UserData> &user() const { return m_user; }

signals:
    // The user look-up or the picture answered (tests wait on it).
    void lookedUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void place();
    QCoro::Task<> lookUp(QString identity);
    QCoro::Task<> loadPicture(QString image);
    const TrackPublication *videoPublication() const;
    const TrackPublication *audioPublication() const;
    bool hasTrack(const TrackPublication &publication) const;
    void setMenus();

    std::shared_ptr<RoomClient> m_room;
    ParticipantTrack m_track;
    RoomViewContext m_context;
    std::shared_ptr<RoomEventListener> m_listener;
    std::optional<UserData> m_user;
    bool m_lookingUp = false;
    QString m_lookedUpIdentity;
    QPixmap m_picture;
    QString m_pictureFor;
    bool m_pictureFailed = false;
    QPointer<QWidget> m_video;
    QString m_videoSid;
    NoVideoPlaceholder *m_placeholder;
    QWidget *m_bottom;
    QHBoxLayout *m_menuRow;
    QList<ParticipantMenu *> m_menus;
    ParticipantInfoBar *m_infoBar;
    SoundWaveform *m_waveform = nullptr;
    QWidget *m_frame;
};
