#pragma once

#include "database/tables/game_table.h"
#include "database/tables/match_table.h"

#include <QWidget>

class IconButton;
class MatchDetailsButton;
class QLabel;

// The band above the match room: the match title over the game's name on the left, the
// share button and the details button on the right.
class MatchHeader : public QWidget
{
    Q_OBJECT

public:
    MatchHeader(MatchDetailsButton *details, QWidget *parent = nullptr);

    void setRows(const MatchData &match, const GameData &game);

    QLabel *title() const { return m_title; }
    QLabel *gameName() const { return m_gameName; }
    IconButton *shareButton() const { return m_share; }
    MatchDetailsButton *detailsButton() const { return m_details; }

    void retranslate();

signals:
    void shareRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QLabel *m_title;
    QLabel *m_gameName;
    IconButton *m_share;
    MatchDetailsButton *m_details;
    QString m_titleText;
    QString m_gameText;
};
