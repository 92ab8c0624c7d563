#pragma once

#include <QWidget>

#include <functional>

class MatchRoomView;

// The parts of a match's room that other features build. Each factory makes its widget for
// the view it is given; the view owns it. A widget follows the match through
// MatchRoomView::shownMatch() and the shownMatchChanged signal; the chat input reports a
// join through MatchRoomView::setShownMatch. An empty factory leaves its place as the view
// has it: no live-room card, no LAN panel, an empty chat area, and as the input the join
// button for a player who is neither owner nor member ("Match ended" once it is over).
struct MatchRoomSlots {
    using Factory = std::function<QWidget *(MatchRoomView &view)>;

    // Under the header.
    Factory liveRoomCard;
    // Made the first time the match runs with its LAN on; shown only while it does.
    Factory lanPanel;
    // Takes the height that is left.
    Factory chatView;
    // At the bottom, in place of the join button.
    Factory chatInput;
};
