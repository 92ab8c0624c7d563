/*
 * Builds a match's room and keeps it in step with rows from two sides: the page through setRows
 * and a join through setShownMatch. Both end in showMatch, which stores the row, refreshes the
 * parts and then emits shownMatchChanged for the slot widgets. m_given is the last row the page
 * handed over, m_shown the one on display. The constructor joins the chat room over the socket
 * service, and the destructor leaves it.
 */
#include "screens/matches/match_room_view.h"

#include "components/feedback/share_service.h"
#include "components/i18n/language_follower.h"
#include "components/layout/side_panel_layout.h"
#include "platform/app_log.h"
#include "realtime/realtime_protocol.h"
#include "screens/matches/join_match_button.h"
#include "screens/matches/match_details_button.h"
#include "screens/matches/match_game_panel.h"
#include "screens/matches/match_header.h"
#include "screens/matches/match_style.h"
#include "services/sockets_service.h"

#include <QJsonObject>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr auto kRoomKey = "room";

bool isOver(MatchStatus status)
{
    return status == MatchStatus::cancelled || status == MatchStatus::finished;
}

} // namespace

// The slot factories receive a view still being built: the rows are set, but the frame and layout
// are not. No shownMatchChanged is emitted from here, so a slot widget has to read its first state
// from shownMatch().
MatchRoomView::MatchRoomView(MatchData match, GameData game, MatchRoomParts parts, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_given(match)
    , m_shown(std::move(match))
    , m_game(std::move(game))
    , m_header(new MatchHeader(new MatchDetailsButton(m_parts.details)))
    , m_panel(new MatchGamePanel(m_parts.images))
    , m_column(nullptr)
{
    setObjectName(QStringLiteral("MatchRoomView"));
    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("matchRoomMain"));
    m_column = new QVBoxLayout(main);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_header);
    connect(m_header, &MatchHeader::shareRequested, this, &MatchRoomView::shareMatch);

    if (m_parts.roomSlots.liveRoomCard) {
        m_liveRoomCard = m_parts.roomSlots.liveRoomCard(*this);
        if (m_liveRoomCard)
            m_column->addWidget(m_liveRoomCard);
    }
    // The LAN panel's place: filled the first time the match runs with its LAN on.
    m_lanIndex = m_column->count();
    if (m_parts.roomSlots.chatView)
        m_chatView = m_parts.roomSlots.chatView(*this);
    // Also reached when a factory returns null. The plain widget takes the stretch, which keeps
    // the input at the bottom.
    if (!m_chatView) {
        m_chatView = new QWidget;
        m_chatView->setObjectName(QStringLiteral("matchChatPlace"));
    }
    m_column->addWidget(m_chatView, 1);
    if (m_parts.roomSlots.chatInput)
        m_chatInput = m_parts.roomSlots.chatInput(*this);
    if (!m_chatInput) {
        m_defaultInput = new QStackedWidget;
        m_defaultInput->setObjectName(QStringLiteral("matchDefaultInput"));
        m_defaultInput->setContentsMargins(style::spacing::xxl, style::spacing::s, style::spacing::xxl,
                                           style::spacing::l);
        // Page 0, picked by index in updateDefaultInput for owners and members, so it has to be
        // added first.
        auto *nothing = new QWidget;
        nothing->setFixedHeight(0);
        m_ended = new QLabel;
        m_ended->setObjectName(QStringLiteral("matchEnded"));
        m_ended->setAlignment(Qt::AlignCenter);
        m_ended->setTextFormat(Qt::PlainText);
        m_ended->setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
        m_ended->setContentsMargins(0, style::spacing::l, 0, style::spacing::l);
        m_defaultInput->addWidget(nothing);
        m_defaultInput->addWidget(m_ended);
        m_chatInput = m_defaultInput;
    }
    m_column->addWidget(m_chatInput);

    m_frame = new SidePanelLayout(main, m_panel, matchstyle::size::gamePanel, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    followLanguage(this, [this] { retranslate(); });
    updateParts();
    retranslate();
    joinChatRoom();
}

// Unsubscribes before sending the commands, so an event that follows from leaving cannot reach a
// view being destroyed.
MatchRoomView::~MatchRoomView()
{
    if (!m_parts.sockets)
        return;
    for (int subscription : std::as_const(m_subscriptions))
        m_parts.sockets->off(subscription);
    m_parts.sockets->invoke(QString(realtime::commands::disconnectChat));
    m_parts.sockets->invoke(QString(realtime::commands::leaveRoom));
}

// The id is sent once, so later rows must belong to the same match; MatchPage::follow passes on no
// others.
void MatchRoomView::joinChatRoom()
{
    if (!m_parts.sockets) {
        appLog().warning(QStringLiteral("MatchRoomView: no realtime service, the match's chat room is not joined"));
        return;
    }
    m_parts.sockets->invoke(QString(realtime::commands::initChat),
                            QJsonObject{{QString::fromLatin1(kRoomKey), m_shown.id}});
    // Connection changes only repaint: the room is joined once per opening of the view.
    for (QLatin1StringView event : {realtime::local::disconnectedSocket, realtime::local::connectedSocket})
        m_subscriptions << m_parts.sockets->on(QString(event), this, [this](const SocketData &) { update(); });
}

void MatchRoomView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a minimised window being restored;
    // only a show by the application itself counts as coming back.
    if (event->spontaneous())
        return;
    if (!m_wasShown) {
        // Joining the room cleared its notices.
        m_wasShown = true;
        return;
    }
    // Back from under a pushed page: mentions of this match raised notices meanwhile, which
    // the page now shows.
    if (m_parts.sockets)
        m_parts.sockets->invoke(QString(realtime::commands::deleteChatNotifications),
                                QJsonObject{{QString::fromLatin1(kRoomKey), m_shown.id}});
}

// Compares with m_given, not m_shown, so a join survives the page repeating its older row. If the
// page gave A and a join put B on display, another A is dropped, while a new row C replaces B.
void MatchRoomView::setRows(const MatchData &match, const GameData &game)
{
    if (match == m_given && game == m_game)
        return;
    m_given = match;
    m_game = game;
    showMatch(match);
}

void MatchRoomView::setShownMatch(const MatchData &row)
{
    showMatch(row);
}

// The parts come before the signal: a LAN panel made in updateParts already hears this change, and
// listeners find the view up to date.
void MatchRoomView::showMatch(const MatchData &row)
{
    m_shown = row;
    updateParts();
    emit shownMatchChanged(m_shown);
}

// Without the check for an empty id, a signed-out user would own a match whose owner field is
// empty.
bool MatchRoomView::isOwner() const
{
    return !m_parts.userId.isEmpty() && m_shown.user == m_parts.userId;
}

bool MatchRoomView::isMember() const
{
    return !m_parts.userId.isEmpty() && m_shown.joined.contains(m_parts.userId);
}

bool MatchRoomView::lanPanelShown() const
{
    // isHidden reports the panel's own state; isVisible would also be false whenever the view
    // around it is not on screen.
    return m_lanPanel && !m_lanPanel->isHidden();
}

QString MatchRoomView::matchLink() const
{
    QString origin = m_parts.linkOrigin;
    // Drops every trailing slash, so the path never starts with a double one. An empty origin
    // gives just "/match/" and the id.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin + QStringLiteral("/match/") + m_shown.id;
}

void MatchRoomView::shareMatch()
{
    const QString text = appTexts().share().text(m_game.name, matchLink());
    const QString title = appTexts().share().title();
    if (m_parts.share) {
        m_parts.share->share(this, text, title);
        return;
    }
    ShareService desktop;
    desktop.share(this, text, title);
}

// The LAN panel is made at most once and afterwards only hidden or shown, so it keeps its state
// while the LAN is off. If the factory returns null, it is asked again at the next wanted update.
void MatchRoomView::updateParts()
{
    m_header->setRows(m_shown, m_game);
    m_panel->setRows(m_shown, m_game);
    const bool lanWanted = m_shown.status == MatchStatus::running && m_shown.lanEnabled;
    if (lanWanted && !m_lanPanel && m_parts.roomSlots.lanPanel) {
        m_lanPanel = m_parts.roomSlots.lanPanel(*this);
        // With the header at 0 and a live-room card at 1, m_lanIndex is 2 and the chat moves to 3;
        // without a card the panel goes in at 1.
        if (m_lanPanel)
            m_column->insertWidget(m_lanIndex, m_lanPanel);
    }
    if (m_lanPanel)
        m_lanPanel->setVisible(lanWanted);
    updateDefaultInput();
}

void MatchRoomView::updateDefaultInput()
{
    if (!m_defaultInput)
        return;
    // Checked first, so a match that is over shows the ended note to its owner and members too.
    if (isOver(m_shown.status)) {
        m_defaultInput->setCurrentWidget(m_ended);
        return;
    }
    if (isOwner() || isMember()) {
        m_defaultInput->setCurrentIndex(0);
        return;
    }
    // Made when first needed and then kept. Its joined signal comes back here through
    // setShownMatch, so the button must not be deleted on the way; a row that lists the user just
    // switches to the empty page.
    if (!m_join) {
        m_join = new JoinMatchButton(m_shown, m_parts.userId);
        m_defaultInput->addWidget(m_join);
        connect(m_join, &JoinMatchButton::joined, this, &MatchRoomView::setShownMatch);
    }
    m_join->setMatch(m_shown);
    m_defaultInput->setCurrentWidget(m_join);
}

void MatchRoomView::retranslate()
{
    // The label exists only with the default input; a chat input from a slot leaves it null.
    if (m_ended)
        m_ended->setText(appTexts().match().matchEnded());
}
