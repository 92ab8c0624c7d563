#pragma once

#include "blocs/session/home_load.h"
#include "blocs/session/session_lifecycle.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class HomePlatformList;
class LinkButton;
class NetworkImageCache;
class PlayerGamesBloc;
class QLabel;
class QSpacerItem;
class QStackedWidget;
class Router;
class Spinner;

// What the home page runs and reads.
struct HomePageParts {
    // The session's load, given the page's ways out.
    std::function<QCoro::Task<std::optional<UserProfile>>(SessionLoadHooks hooks)> loadSessionData;
    std::shared_ptr<PlayerGamesBloc> playerGames;
    // Ends the 15 s limit; empty: a real timer. Tests end it by hand.
    HomeLoad::Sleep sleep;
    // After a 401 or 403 signed the user out.
    std::function<void()> goToLogin;
    // Any other failure of the load; empty: the "Network error" dialog over the page.
    std::function<void(QWidget *page)> showNetworkError;
    std::shared_ptr<NetworkImageCache> images; // none: every picture is the "no image" one
    // Pushes a location (a game's page, the new-match wizard).
    std::function<void(const QString &location)> push;

    // The registered session and games list; the sign-in page through the router.
    static HomePageParts fromLocator(Router &router);
};

// The page of "/home-user": runs the session load when it opens (again on
// Reload and on the refresh key), limited to 15 s. While nothing is known yet
// it shows a spinner, after a failure or a time-out a Reload button, and the
// home body otherwise: the player's platforms with their games.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    enum class View { spinner, reload, body };

    explicit HomePage(HomePageParts parts, QWidget *parent = nullptr);
    ~HomePage() override;

    View view() const { return m_view; }
    HomeLoad *load() const { return m_load; }
    LinkButton *reloadButton() const { return m_reloadButton; }
    // The games by platform.
    HomePlatformList *body() const { return m_body; }

    // A new load in place of the current one; its failure is swallowed.
    QCoro::Task<> reload();
    // The games list emptied first, then reload.
    QCoro::Task<> refresh();

    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshView();
    QWidget *centred(QWidget *child);

    HomePageParts m_parts;
    HomeLoad *m_load = nullptr;
    QStackedWidget *m_views;
    QWidget *m_spinnerView;
    QWidget *m_reloadView;
    Spinner *m_spinner;
    LinkButton *m_reloadButton;
    HomePlatformList *m_body;
    std::vector<QSpacerItem *> m_spacers;
    View m_view = View::spinner;
};
