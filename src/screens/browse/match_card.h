#pragma once

#include "models/enums.h"
#include "repositories/match_with_game.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The status chip's text and plate colour.
QString matchStatusText(MatchStatus status);
QRgb matchStatusColour(MatchStatus status);

// Where the parts of a match card go at a width, measured once per card and width.
struct MatchCardGeometry {
    int height = 0;
    QRectF picture;
    QRectF title;
    QRectF date;
    QRectF chip;
    QString titleText; // elided
    QString dateText; // elided
    QString statusText;
};

MatchCardGeometry layOutMatchCard(const MatchWithGame &row, int width);

// What a card's picture is now (from the grid's image cache).
struct MatchCardPicture {
    int state = 0; // a GameImages::Picture
    QPixmap pixmap;
    qreal opacity = 0;
    qreal placeholderOpacity = 1;
};

// The card: the game's picture card with the platform badge in its corner, the title in cyan,
// the date and the status chip, in a rounded box with a soft dark shadow.
void paintMatchCard(QPainter &painter, const QRectF &box, const MatchWithGame &row, const MatchCardGeometry &geometry,
                    const MatchCardPicture &picture, qreal ratio);
// The outline of a card under the pointer or with the keyboard's focus.
void paintMatchCardHighlight(QPainter &painter, const QRectF &box);
// How far the shadow reaches out of the card's box on each side.
inline constexpr int kMatchCardShadow = 6;
