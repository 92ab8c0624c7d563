#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class HomeEmptyState;
class LinearProgress;
class NetworkImageCache;
class PlatformGamesSection;
class PlayerGamesBloc;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The home page's body once there is something to show: the empty state when the player's
// platforms hold no game at all, otherwise one section per platform in the holder's order,
// under a progress bar while the session's load still runs. Sections are kept per platform
// and updated in place, so a carousel keeps its position when a page of games arrives.
class HomePlatformList : public QWidget
{
    Q_OBJECT

public:
    enum class Shows { column, empty };

    HomePlatformList(std::shared_ptr<PlayerGamesBloc> bloc, std::shared_ptr<NetworkImageCache> images,
                     QWidget *parent = nullptr);

    void setLoading(bool loading);
    Shows shows() const { return m_shows; }
    bool showsProgress() const;
    // The sections shown, in order.
    std::vector<PlatformGamesSection *> sections() const;
    PlatformGamesSection *section(int platform) const;
    HomeEmptyState *emptyState() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void refresh();

signals:
    void gameChosen(int platform, const QString &gameId);
    void newMatch();

private:
    std::shared_ptr<PlayerGamesBloc> m_bloc;
    std::shared_ptr<NetworkImageCache> m_images;
    QStackedWidget *m_pages;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    LinearProgress *m_progress;
    HomeEmptyState *m_empty;
    QScrollArea *m_emptyScroll;
    std::vector<PlatformGamesSection *> m_sections;
    Shows m_shows = Shows::column;
    bool m_loading = false;
};
