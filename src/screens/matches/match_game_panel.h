#pragma once

#include "database/tables/game_table.h"
#include "database/tables/match_table.h"

#include <QWidget>

#include <memory>

class MatchDescription;
class NetworkImageCache;
class QLabel;
class QScrollArea;

// The match page's side panel: the game's picture, then the match title and its
// description card (or "No description provided."), scrolling when long.
class MatchGamePanel : public QWidget
{
    Q_OBJECT

public:
    // images: where the game's picture comes from; null shows the placeholder only.
    explicit MatchGamePanel(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setRows(const MatchData &match, const GameData &game);

    QWidget *picture() const { return m_picture; }
    QLabel *title() const { return m_title; }
    MatchDescription *description() const { return m_description; }

    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<NetworkImageCache> m_images;
    QWidget *m_picture;
    QLabel *m_title;
    MatchDescription *m_description;
    QString m_descriptionText;
};
