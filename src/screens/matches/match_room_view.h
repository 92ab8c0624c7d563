#pragma once

#include "database/tables/game_table.h"
#include "database/tables/match_table.h"
#include "screens/matches/match_details_parts.h"
#include "screens/matches/match_room_slots.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class JoinMatchButton;
class MatchGamePanel;
class MatchHeader;
class NetworkImageCache;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ShareService;
class SidePanelLayout;
class SocketsService;

// What a room view uses besides its rows.
struct MatchRoomParts {
    std::shared_ptr<SocketsService> sockets;
    // The signed-in user's id (owner and member checks, the join).
    QString userId;
    MatchRoomSlots roomSlots;
    MatchDetailsParts details;
    // Null: the desktop's share (the text to the clipboard and a toast).
    std::shared_ptr<ShareService> share;
    // Null: the game's picture is not fetched.
    std::shared_ptr<NetworkImageCache> images;
    // The service's web origin of match links, without the trailing slash.
    QString linkOrigin;
};

// The room of one match: the header, the live-room card, the LAN panel while the match runs
// with its LAN on, the match chat with its input, and the game panel on the left. While it
// lives the match's chat room is joined on the realtime connection ("chat:init_chat" when it
// starts; "chat:disconnect_chat", then "chat:leave_room" when it goes).
class MatchRoomView : public QWidget
{
    Q_OBJECT

public:
    MatchRoomView(MatchData match, GameData game, MatchRoomParts parts, QWidget *parent = nullptr);
    ~MatchRoomView() override;

    // New rows from the store: the shown match becomes the new match row when the match or
    // the game row differs from the last given in any field; equal rows keep the shown match
    // (also one a join set).
    void setRows(const MatchData &match, const GameData &game);
    // The join's row, shown at once (the on-joined action of the chat input).
    void setShownMatch(const MatchData &row);

    const MatchData &shownMatch() const { return m_shown; }
    const GameData &game() const { return m_game; }
    const QString &userId() const { return m_parts.userId; }
    bool isOwner() const;
    bool isMember() const;

    // The service's web origin, "/match/" and the match id.
    QString matchLink() const;
    // SHARE.TEXT with the game's name and the link, through the share service.
    void shareMatch();

    MatchHeader *header() const { return m_header; }
    MatchGamePanel *gamePanel() const { return m_panel; }
    SidePanelLayout *frame() const { return m_frame; }
    // The slot widgets: null while their factory made none.
    QWidget *liveRoomCard() const { return m_liveRoomCard; }
    QWidget *lanPanel() const { return m_lanPanel; }
    bool lanPanelShown() const;
    QWidget *chatView() const { return m_chatView; }
    QWidget *chatInput() const { return m_chatInput; }
    // The default input's parts, while no chat input is given.
    JoinMatchButton *joinButton() const { return m_join; }
    QLabel *endedText() const { return m_ended; }

    void retranslate();

signals:
    void shownMatchChanged(const MatchData &row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void joinChatRoom();
    void showMatch(const MatchData &row);
    void updateParts();
    void updateDefaultInput();

    MatchRoomParts m_parts;
    MatchData m_given;
    MatchData m_shown;
    GameData m_game;
    MatchHeader *m_header;
    MatchGamePanel *m_panel;
    SidePanelLayout *m_frame;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_liveRoomCard;
    QPointer<QWidget> m_lanPanel;
    QPointer<QWidget> m_chatView;
    QPointer<QWidget> m_chatInput;
    // The default input: the join button or "Match ended", or nothing.
    QStackedWidget *m_defaultInput = nullptr;
    JoinMatchButton *m_join = nullptr;
    QLabel *m_ended = nullptr;
    int m_lanIndex = 0;
    QList<int> m_subscriptions;
    bool m_wasShown = false;
};
