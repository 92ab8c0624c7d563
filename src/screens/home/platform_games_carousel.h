#pragma once

#include "components/lists/keyed_list_model.h"
#include "models/game_with_match_count.h"

#include <QWidget>

#include <memory>

class GameImages;
class HoverIconButton;
class KeyedListView;
class NetworkImageCache;
class PlainText;
class PlayerGamesBloc;
class QScrollBar;
class QTimer;
class QVariantAnimation;

struct GameCountRows {
    static QString key(const GameWithMatchCount &row) { return row.id; }
    static QString accessibleText(const GameWithMatchCount &row);
};
using GameCountModel = KeyedListModel<GameWithMatchCount, GameCountRows>;

// The label under a game's picture: how many open matches it has.
QString matchCountLabel(int count);

// One platform's games in a row that scrolls sideways over the list spine: cards a third of
// the width wide, the row 1.4 times that high within 280 .. 460 px, chevrons at both edges
// that scroll by one card over 350 ms. When a scroll has ended within one card of the end it
// asks the holder for the platform's next page. A card opens the game's page; the arrow keys
// move along the row and Enter opens the current card.
class PlatformGamesCarousel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinRow = 280;
    static constexpr int kMaxRow = 460;
    static constexpr qreal kRowRatio = 1.4;
    static constexpr std::chrono::milliseconds kScrollTime{350};
    // How long a wheel, a key or a drag must rest before its scroll counts as ended.
    static constexpr std::chrono::milliseconds kSettle{150};

    PlatformGamesCarousel(int platform, std::shared_ptr<PlayerGamesBloc> bloc,
                          std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    int platform() const { return m_platform; }
    // Shows the holder's games, or the failure text in their place.
    void setGames(const QList<GameWithMatchCount> &games, bool failed);
    static int cardWidth(int width) { return width / 3; }
    static int rowHeight(int width);

    KeyedListView *view() const { return m_view; }
    const GameCountModel &model() const { return *m_model; }
    HoverIconButton *backButton() const { return m_back; }
    HoverIconButton *forwardButton() const { return m_forward; }
    bool showsFailure() const;
    // -1 back, +1 forward; clamped; nothing while the row is not laid out.
    void scrollByCard(int direction);
    bool isAnimating() const;
    void retranslate();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return rowHeight(width); }
    QSize sizeHint() const override;

signals:
    // A card was chosen: the game's backend id.
    void gameChosen(const QString &gameId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollBar *bar() const;
    void scrollEnded();
    void placeButtons();

    int m_platform;
    std::shared_ptr<PlayerGamesBloc> m_bloc;
    GameImages *m_images;
    GameCountModel *m_model;
    KeyedListView *m_view;
    PlainText *m_failure;
    HoverIconButton *m_back;
    HoverIconButton *m_forward;
    QVariantAnimation *m_scroll;
    QTimer *m_settle;
    bool m_scrolling = false; // the chevrons' animation moves the bar
};
