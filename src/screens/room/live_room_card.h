#pragma once

#include "database/tables/match_table.h"
#include "services/match_requests.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class InfoRowCard;
class LiveKitBloc;
struct LiveKitState;
class QPushButton;
class Spinner;

// The match page's row through which a player joins the match's voice and video room: shown
// for a running match to its owner and its members while no room is held. Join asks the
// backend for a token, hands it with the media server's address to the room holder and opens
// the room page. It keeps no state of its own but the busy flag of its join.
class LiveRoomCard : public QWidget
{
    Q_OBJECT

public:
    struct Parts {
        std::shared_ptr<LiveKitBloc> liveKit;
        // The backend's room token; empty: MatchService's.
        std::function<QCoro::Task<QString>(JoinLiveRoomRequest)> requestToken;
        // Opens a page on top of this one.
        std::function<void(const QString &location)> push;
        // The media server's address; none: LIVEKIT_URL of the configuration asset.
        std::optional<QString> serverUrl;
    };

    LiveRoomCard(MatchData match, QString userId, Parts parts, QWidget *parent = nullptr);

    // The card shows for a running match to its owner or a member while no room is held.
    static bool isOffered(const MatchData &match, const QString &userId, const LiveKitState &room);

    void setMatch(const MatchData &match);

    InfoRowCard *card() const { return m_card; }
    QPushButton *joinButton() const { return m_join; }
    bool busy() const { return m_busy; }

    // The join; a press while one runs does nothing.
    void joinRoom();

signals:
    // A join ended, opened or not (tests wait on it).
    void joinFinished(bool opened);

private:
    QCoro::Task<> join();
    void refresh();
    void setBusy(bool busy);

    MatchData m_match;
    QString m_userId;
    Parts m_parts;
    QString m_serverUrl;
    InfoRowCard *m_card;
    QPushButton *m_join;
    Spinner *m_spinner;
    bool m_busy = false;
};
