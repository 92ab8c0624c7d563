/*
 * Runs the session load and picks one of three stacked views from two sources: the load's status
 * and the platforms held by the games bloc. A change in either leads to refreshView(), which works
 * the view out afresh instead of stepping from the previous one. HomePageParts carries the
 * functions the page needs from outside, so only fromLocator() deals with the service locator and
 * the router. The hooks given to the load hold guarded pointers, because a load can outlast the
 * page.
 */
#include "screens/home/home_page.h"

#include "blocs/games/player_games_bloc.h"
#include "components/animation/spinner.h"
#include "components/buttons/link_button.h"
#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/navigation/refresh_trigger.h"
#include "components/style/app_style.h"
#include "platform/network_image_cache.h"
#include "screens/home/home_platform_list.h"
#include "models/route_names.h"
#include "platform/app_log.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "router/router.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The spinner and the Reload button stand 40 % of the page's height down.
constexpr qreal kTopSpace = 0.4;

// Takes the place of the load when no session is registered. The co_return is not reached, but it
// makes the function a coroutine, so the exception comes out where the task is awaited and not at
// the call.
QCoro::Task<std::optional<UserProfile>> noSession(SessionLoadHooks)
{
    throw std::runtime_error("HomePage: no session is registered");
    co_return std::nullopt;
}

} // namespace

HomePageParts HomePageParts::fromLocator(Router &router)
{
    HomePageParts parts;
    ServiceLocator &locator = serviceLocator();
    if (locator.isRegistered<SessionLifecycle>()) {
        const std::shared_ptr<SessionLifecycle> session = locator.getShared<SessionLifecycle>();
        // The lambda holds its own shared pointer, so the session lives at least as long as these
        // parts.
        parts.loadSessionData
            = [session](SessionLoadHooks hooks) { return session->loadSessionData(std::move(hooks)); };
    } else {
        parts.loadSessionData = &noSession;
    }
    if (locator.isRegistered<PlayerGamesBloc>())
        parts.playerGames = locator.getShared<PlayerGamesBloc>();
    parts.images = locator.findShared<NetworkImageCache>();
    // With the guarded pointer, push and goToLogin do nothing once the router is gone.
    QPointer<Router> target(&router);
    parts.push = [target](const QString &location) {
        if (target)
            target->push(location);
    };
    parts.goToLogin = [target] {
        if (target)
            target->go(QString::fromLatin1(routes::login));
    };
    return parts;
}

HomePage::HomePage(HomePageParts parts, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_views(new QStackedWidget(this))
    , m_spinner(new Spinner)
    , m_reloadButton(new LinkButton(QString(), style::plainTextButtonStyle))
    , m_body(new HomePlatformList(m_parts.playerGames, m_parts.images))
{
    setObjectName(QStringLiteral("HomePage"));
    m_spinner->setObjectName(QStringLiteral("homeSpinner"));
    m_reloadButton->setObjectName(QStringLiteral("homeReload"));
    m_reloadButton->setTextFont(style::bodyFont(style::fontSize::field, QFont::Medium));
    connect(m_reloadButton, &LinkButton::clicked, this, [this] { spawn(reload(), QStringLiteral("HomePage")); });
    m_spinnerView = centred(m_spinner);
    m_reloadView = centred(m_reloadButton);

    m_body->setObjectName(QStringLiteral("homeBody"));
    connect(m_body, &HomePlatformList::gameChosen, this, [this](int platform, const QString &gameId) {
        if (m_parts.push)
            m_parts.push(QStringLiteral("/platform/") + QString::number(platform) + QLatin1Char('/') + gameId);
    });
    connect(m_body, &HomePlatformList::newMatch, this, [this] {
        if (m_parts.push)
            m_parts.push(QString::fromLatin1(routes::newMatch));
    });

    m_views->addWidget(m_spinnerView);
    m_views->addWidget(m_reloadView);
    m_views->addWidget(m_body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);

    new RefreshTrigger(this, [this] { return refresh(); });

    // The bloc may signal before m_load is set further down, which is why refreshView() tests
    // m_load for null.
    if (m_parts.playerGames)
        connect(m_parts.playerGames.get(), &BlocBase::stateChanged, this, &HomePage::refreshView);

    QPointer<HomePage> self(this);
    SessionLoadHooks hooks;
    hooks.isShown = [self] { return !self.isNull(); };
    hooks.goToLogin = [self, goToLogin = m_parts.goToLogin] {
        if (self && goToLogin)
            goToLogin();
    };
    hooks.showNetworkError = [self] {
        if (!self)
            return;
        if (self->m_parts.showNetworkError)
            self->m_parts.showNetworkError(self);
        else
            showErrorDialog(self, appTexts().errors().server().networkError());
    };
    // The load gets its own copies of the function and the hooks, so running it does not read the
    // page's members.
    auto loadSessionData = m_parts.loadSessionData;
    m_load = new HomeLoad([loadSessionData, hooks] { return loadSessionData(hooks); }, m_parts.sleep, this);
    connect(m_load, &HomeLoad::changed, this, &HomePage::refreshView);

    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // A change signalled before the connections above were made is not heard, so the first view is
    // worked out by hand.
    refreshView();
}

HomePage::~HomePage() = default;

// Wraps the child in a view with a spacer above and a stretch below. The spacer starts at height 0
// and gets its real one in resizeEvent(); the layout owns it, and m_spacers only points to it.
QWidget *HomePage::centred(QWidget *child)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    auto *spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_spacers.push_back(spacer);
    column->addSpacerItem(spacer);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A page 600 px high puts the spinner and the button 240 px down.
    for (QSpacerItem *spacer : m_spacers)
        spacer->changeSize(0, int(height() * kTopSpace), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer already in a layout takes its new size only after that layout has been invalidated.
    m_spinnerView->layout()->invalidate();
    m_reloadView->layout()->invalidate();
}

void HomePage::retranslate()
{
    m_reloadButton->setLabel(appTexts().utils().reload());
}

void HomePage::refreshView()
{
    // Known platforms or a loaded profile win over the load's status, so a reload with platforms
    // present keeps the body on screen and shows only its progress bar. A load that ended without
    // a profile, with no platforms known, leads to the Reload button.
    const bool hasPlatforms = m_parts.playerGames && !m_parts.playerGames->state().platforms.isEmpty();
    const bool gotResult = m_load && m_load->status() == HomeLoad::Status::loaded && m_load->profile().has_value();
    View next = View::body;
    if (!hasPlatforms && !gotResult)
        next = m_load && m_load->status() == HomeLoad::Status::loading ? View::spinner : View::reload;
    m_view = next;
    m_body->setLoading(m_load && m_load->status() == HomeLoad::Status::loading);
    switch (next) {
    case View::spinner: m_views->setCurrentWidget(m_spinnerView); break;
    case View::reload: m_views->setCurrentWidget(m_reloadView); break;
    case View::body: m_views->setCurrentWidget(m_body); break;
    }
}

QCoro::Task<> HomePage::reload()
{
    // Ends at once when there is no load; nothing of the page is used after the await.
    QPointer<HomeLoad> load(m_load);
    if (load)
        co_await load->reload();
}

QCoro::Task<> HomePage::refresh()
{
    QPointer<HomePage> self(this);
    if (m_parts.playerGames)
        m_parts.playerGames->add(ResetPlayerGames{});
    // The page is tested again in case a reaction to the reset has deleted it; reload() reads a
    // member.
    if (!self)
        co_return;
    co_await reload();
}
