#pragma once

#include "models/platform_games_state.h"

#include <QWidget>

#include <memory>

class NetworkImageCache;
class PlainText;
class PlatformGamesCarousel;
class PlayerGamesBloc;
class QLabel;

// One platform on the home page: its mark and name, centred, over the carousel of its games.
// Hidden while the platform holds no game.
class PlatformGamesSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMarkWidth = 90;

    PlatformGamesSection(int platform, std::shared_ptr<PlayerGamesBloc> bloc, std::shared_ptr<NetworkImageCache> images,
                         QWidget *parent = nullptr);

    int platform() const { return m_platform; }
    void apply(const PlatformGamesState &state);
    PlatformGamesCarousel *carousel() const { return m_carousel; }
    PlainText *heading() const { return m_name; }

signals:
    void gameChosen(int platform, const QString &gameId);

private:
    int m_platform;
    QLabel *m_mark;
    PlainText *m_name;
    PlatformGamesCarousel *m_carousel;
};
