/*
 * Swaps a waiting view and the match's room view according to what the feed has selected. The
 * constructor starts the watch and runs follow, and each selectedChanged runs it again to build,
 * update or remove the room. The destructor takes the room down first and ends the watch after it.
 * The feed and the notification service may be null, and both are checked before use.
 */
#include "screens/matches/match_page.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "models/route_names.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "router/router.h"
#include "screens/matches/matches_bloc_feed.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

MatchPage::MatchPage(QString matchId, MatchPageParts parts, QWidget *parent)
    : QWidget(parent)
    , m_matchId(std::move(matchId))
    , m_parts(std::move(parts))
    , m_stack(new QStackedLayout(this))
    , m_spinnerView(new QWidget)
    , m_spinner(new Spinner)
    , m_error(new QLabel)
{
    setObjectName(QStringLiteral("MatchPage"));
    m_spinner->setObjectName(QStringLiteral("matchPageSpinner"));
    m_error->setObjectName(QStringLiteral("matchPageError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setFont(style::bodyFont(style::fontSize::field));
    m_error->hide();
    auto *centre = new QVBoxLayout(m_spinnerView);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    centre->addWidget(m_error, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerView);
    // A plain pointer: m_parts owns the feed, and the destructor deletes the room before m_parts
    // goes.
    m_parts.room.details.feed = m_parts.feed.get();

    // Right after the page is up: the desktop notices of this match's chat go.
    if (m_parts.notifications) {
        // Runs on the next pass of the event loop, and not at all if the page is deleted first.
        // The lambda holds its own service pointer and id.
        QTimer::singleShot(0, this, [notifications = m_parts.notifications, id = m_matchId] {
            spawn(notifications->deleteRoomMessages(id), QStringLiteral("MatchPage"));
        });
    }
    if (m_parts.feed) {
        // Connected before the watch starts, so a change signalled from within watch is not
        // missed.
        connect(m_parts.feed.get(), &SelectedMatchFeed::selectedChanged, this, &MatchPage::follow);
        m_parts.feed->watch(m_matchId);
    }
    // Covers a missing feed and a row that is already there, where no signal need come. A repeat
    // is harmless, as setRows ignores equal rows.
    follow();
}

MatchPage::~MatchPage()
{
    // The room leaves its chat room before the watch ends.
    delete m_room.data();
    if (m_parts.feed) {
        // Cut off first, so a signal raised by stopWatching cannot run follow on a page being
        // destroyed.
        disconnect(m_parts.feed.get(), nullptr, this, nullptr);
        m_parts.feed->stopWatching();
    }
}

void MatchPage::follow()
{
    const std::optional<MatchWithGame> selected = m_parts.feed ? m_parts.feed->selected() : std::nullopt;
    // A watch of another match (a page opened after this one) is not ours to show.
    if (!selected || selected->match.id != m_matchId) {
        // A match that cannot be had says so instead of spinning for ever.
        const bool failed = m_parts.feed && m_parts.feed->failed();
        m_error->setText(appTexts().match().errorLoading());
        m_error->setVisible(failed);
        m_spinner->setVisible(!failed);
        // Deleting the room clears the QPointer, so a match that returns gets a new view, which
        // joins the chat room afresh.
        if (m_room) {
            m_stack->setCurrentWidget(m_spinnerView);
            delete m_room.data();
        }
        return;
    }
    m_error->hide();
    m_spinner->show();
    // Updated in place, because a rebuilt view would leave the chat room and join it again.
    if (m_room) {
        m_room->setRows(selected->match, selected->game);
        return;
    }
    m_room = new MatchRoomView(selected->match, selected->game, m_parts.room);
    m_stack->addWidget(m_room);
    m_stack->setCurrentWidget(m_room);
}

MatchPageParts MatchPageParts::fromLocator(Router &router)
{
    MatchPageParts parts;
    parts.feed = MatchesBlocFeed::fromLocator();
    parts.notifications = serviceLocator().findShared<LocalNotificationsService>();
    MatchRoomParts &room = parts.room;
    room.sockets = serviceLocator().findShared<SocketsService>();
    // Read once, so the page keeps the user it was opened with. Without a profile the id stays
    // empty, which the room view takes as neither owner nor member.
    if (const std::shared_ptr<UserProfileBloc> profile = serviceLocator().findShared<UserProfileBloc>())
        room.userId = profile->state().id;
    room.images = serviceLocator().findShared<NetworkImageCache>();
    if (AppConfig::contains(QString::fromLatin1(configkeys::webUrl)))
        room.linkOrigin = AppConfig::value(QString::fromLatin1(configkeys::webUrl));
    else
        appLog().warning(QStringLiteral("MatchPage: WEB_URL is not configured; match links have no origin"));
    room.details.userId = room.userId;
    room.details.cancelled = [matches = serviceLocator().findShared<MatchesBloc>(),
                              games = serviceLocator().findShared<PlayerGamesBloc>()](const QString &matchId) {
        if (games)
            games->add(ResetPlayerGames{});
        if (matches)
            matches->add(UpdateMatchStatus{matchId, MatchStatus::cancelled});
    };
    // The callback may outlast the router; it then does nothing.
    QPointer<Router> target(&router);
    room.details.leaveToMatches = [target] {
        if (target)
            target->go(QString::fromLatin1(routes::matches));
    };
    return parts;
}
