/*
 * Shows a card with a join button while the user may enter the match's live room, and carries out
 * the join. refresh() sets the texts, the icon and the visibility together, and runs after a
 * change of match, language, busy state or LiveKit state. A press starts the join() coroutine,
 * which fetches a token, hands it to the LiveKit bloc with the server address, and then pushes the
 * room page. A join ends with joinFinished(), unless the card is destroyed during the wait.
 */
#include "screens/room/live_room_card.h"

#include "blocs/room/live_kit_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/layout/info_row_card.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "models/route_names.h"
#include "platform/alive_check.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "screens/room/room_failure.h"
#include "screens/room/room_style.h"
#include "services/match_service.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kButtonRadius = 18;
constexpr int kButtonText = 13;
constexpr int kSpinner = 16;

QString context()
{
    return QStringLiteral("LiveRoomCard: joining the room failed: ");
}

// Each arg() fills the lowest placeholder left, so the calls must keep the order of %1 to %6:
// three colour parts, the radius, then the vertical and horizontal padding.
QString buttonSheet()
{
    const QRgb blue = roomstyle::colour::accentBlue;
    return QStringLiteral("QPushButton { background: rgb(%1, %2, %3); color: white; border: none;"
                          " border-radius: %4px; padding: %5px %6px; }"
                          "QPushButton:focus { border: 1px solid white; }")
        .arg(qRed(blue))
        .arg(qGreen(blue))
        .arg(qBlue(blue))
        .arg(kButtonRadius)
        .arg(style::spacing::sm)
        .arg(style::spacing::l);
}
} // namespace

LiveRoomCard::LiveRoomCard(MatchData match, QString userId, Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_match(std::move(match))
    , m_userId(std::move(userId))
    , m_parts(std::move(parts))
    , m_card(new InfoRowCard(AppIcon::sensors, this))
    , m_join(new QPushButton(this))
    , m_spinner(new Spinner(m_join, kSpinner, 2))
{
    setObjectName(QStringLiteral("liveRoomCard"));
    // Read once, when the card is made; a missing key is the empty text.
    const QString key = QString::fromLatin1(configkeys::livekitUrl);
    // An address given in the parts wins, even an empty one; the configuration is asked only
    // without it, and only once loaded.
    if (m_parts.serverUrl)
        m_serverUrl = *m_parts.serverUrl;
    else if (AppConfig::isLoaded() && AppConfig::contains(key))
        m_serverUrl = AppConfig::value(key);
    // Filling the gap here lets join() call requestToken without a check.
    if (!m_parts.requestToken) {
        m_parts.requestToken = [](JoinLiveRoomRequest request) -> QCoro::Task<QString> {
            // The service lives in the coroutine's frame. Awaiting the call here, instead of
            // returning its task, keeps the service alive until the reply is in.
            const MatchService service;
            QString token = co_await service.joinLiveRoom(std::move(request));
            co_return token;
        };
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_card->setIconColour(roomstyle::colour::accentBlue);

    m_join->setObjectName(QStringLiteral("liveRoomJoinButton"));
    m_join->setFont(style::bodyFont(kButtonText, QFont::Bold));
    m_join->setCursor(Qt::PointingHandCursor);
    m_join->setStyleSheet(buttonSheet());
    m_join->setIconSize(QSize(roomstyle::size::joinIcon, roomstyle::size::joinIcon));
    auto *inside = new QHBoxLayout(m_join);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->setColour(Qt::white);
    m_spinner->hide();
    m_card->addTrailing(m_join);
    connect(m_join, &QPushButton::clicked, this, &LiveRoomCard::joinRoom);

    if (m_parts.liveKit)
        connect(m_parts.liveKit.get(), &BlocBase::stateChanged, this, &LiveRoomCard::refresh);
    followLanguage(this, [this] { refresh(); });
    refresh();
}

// Offered only for a running match, to a known user who is match.user or among those joined, and
// only while no room is held in the LiveKit state.
bool LiveRoomCard::isOffered(const MatchData &match, const QString &userId, const LiveKitState &room)
{
    if (match.status != MatchStatus::running || userId.isEmpty())
        return false;
    if (match.user != userId && !match.joined.contains(userId))
        return false;
    return room.room == nullptr;
}

void LiveRoomCard::setMatch(const MatchData &match)
{
    m_match = match;
    refresh();
}

void LiveRoomCard::refresh()
{
    const TextCatalog &texts = appTexts();
    m_card->setTitle(texts.liveRoom().matchRoomTitle());
    m_card->setStatus(texts.liveRoom().matchRoomActive());
    const QString label = texts.liveRoom().joinRoom();
    // While busy the spinner stands in the label's place, so the button keeps its size.
    m_join->setText(m_busy ? QString() : label);
    m_join->setIcon(
        m_busy ? QIcon()
               : QIcon(iconPixmap(AppIcon::videocam, roomstyle::size::joinIcon, Qt::white, devicePixelRatioF())));
    m_join->setAccessibleName(label);
    // Releases the width that setBusy() pinned, so that a label in another language can make the
    // button narrower again.
    if (!m_busy)
        m_join->setMinimumWidth(0);
    const LiveKitState empty;
    setVisible(isOffered(m_match, m_userId, m_parts.liveKit ? m_parts.liveKit->state() : empty));
}

void LiveRoomCard::setBusy(bool busy)
{
    // The width must be read before refresh() takes the label away: a button 120 px wide then
    // stays at least 120 px while busy.
    if (busy)
        m_join->setMinimumWidth(m_join->width());
    m_busy = busy;
    m_spinner->setVisible(busy);
    refresh();
}

void LiveRoomCard::joinRoom()
{
    // One join at a time: a second would stack a second room page.
    if (m_busy)
        return;
    // A QCoro task runs at once up to its first wait, so join() has set m_busy before another
    // click can arrive.
    spawn(join(), QStringLiteral("LiveRoomCard"));
}

QCoro::Task<> LiveRoomCard::join()
{
    const AliveCheck alive(this);
    setBusy(true);
    JoinLiveRoomRequest request{m_match.id, true, true};
    // The copy keeps the callable alive during the wait, even if the card and its m_parts are
    // destroyed.
    const auto requestToken = m_parts.requestToken;
    QString token;
    std::exception_ptr failure;
    try {
        token = co_await requestToken(std::move(request));
        // Thrown so that an empty token takes the same path as a failed request.
        if (token.isEmpty())
            throw std::runtime_error("the reply holds no room token");
    } catch (...) {
        // Kept for later, so that the check for a living card and the end of the busy state serve
        // success and failure alike.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // This calls refresh(), which hides the card if the match or the room state changed during the
    // wait, so it has to come before isVisible() is asked.
    setBusy(false);
    if (failure) {
        roomfailure::report(context(), failure);
        emit joinFinished(false);
        co_return;
    }
    // A card that has gone from the screen meanwhile opens nothing.
    if (!isVisible()) {
        emit joinFinished(false);
        co_return;
    }
    // The connect event is added before the page is pushed, so the connection has been asked for
    // by the time the room page opens.
    if (m_parts.liveKit)
        m_parts.liveKit->add(LiveKitConnectEvent{LiveRoomJoinOptions{m_serverUrl, token}});
    if (m_parts.push)
        m_parts.push(QString::fromLatin1(routes::room));
    emit joinFinished(true);
}
