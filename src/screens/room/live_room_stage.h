#pragma once

#include "blocs/room/participant_tracks.h"
#include "room/room_client.h"
#include "screens/room/room_view_context.h"

#include <QList>
#include <QWidget>

#include <memory>

class ParticipantThumbnail;
class ParticipantTile;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RoomControls;

// The connected room: the first remote entry of the tiles large (or the waiting text), a shade
// over the bottom, the column of thumbnails at the right (the first local entry, then every
// remote entry after the first) and the controls along the bottom. Tiles are kept per entry
// and area: an entry that moves between the main area and the column gets a new tile.
class LiveRoomStage : public QWidget
{
    Q_OBJECT

public:
    explicit LiveRoomStage(const RoomViewContext &context, QWidget *parent = nullptr);

    void setState(std::shared_ptr<RoomClient> room, const QList<ParticipantTrack> &tracks);

    ParticipantTile *mainTile() const { return m_mainTile; }
    QLabel *waitingLabel() const { return m_waiting; }
    QList<ParticipantTile *> thumbnailTiles() const;
    RoomControls *controls() const { return m_controls; }
    QScrollArea *thumbnailColumn() const { return m_scroll; }
    void retranslate();

    // An entry's key: its participant and its kind of tile.
    static QString keyOf(const ParticipantTrack &track);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    RoomViewContext m_context;
    std::shared_ptr<RoomClient> m_room;
    ParticipantTile *m_mainTile = nullptr;
    QString m_mainKey;
    QLabel *m_waiting;
    QWidget *m_shade;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_columnLayout;
    QList<ParticipantThumbnail *> m_thumbnails;
    QStringList m_thumbnailKeys;
    RoomControls *m_controls;
};
