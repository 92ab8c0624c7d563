#pragma once

// What the browsing tests share: sample matches, games and platforms as the backend and the
// store give them.

#include "repositories/match_with_game.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace browsekit {

inline const QStringList gameNames{"Rocket League", "Fall Guys", "Counter-Strike 2", "Apex Legends", "Overwatch 2",
                                   "Among Us",      "Valorant",  "Minecraft",        "Hades",        "Celeste"};

// A stored match with its game: titles and dates by index, newest first.
inline MatchWithGame matchRow(int i, MatchStatus status = MatchStatus::waiting, PlatformId platform = PlatformId::pc)
{
    MatchWithGame row;
    row.match.id = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
    row.match.title = QStringLiteral("Squad night %1").arg(i + 1);
    row.match.platform = platform;
    row.match.status = status;
    row.match.date = QDateTime(QDate(2027, 3, 20), QTime(21, 30)).addDays(-i);
    row.match.game = QStringLiteral("g%1").arg(i % gameNames.size());
    row.game.id = row.match.game;
    row.game.name = gameNames.at(i % gameNames.size());
    return row;
}

// A game with its count of open matches, as GET /match/player-games-platforms gives it.
inline QJsonObject gameJson(int i, int count)
{
    return QJsonObject{{"_id", QStringLiteral("g%1").arg(i)},
                       {"count", count},
                       {"name", gameNames.at(i % gameNames.size())},
                       {"background", QJsonValue()},
                       {"slug", QStringLiteral("game-%1").arg(i)}};
}

inline QJsonArray gamesJson(int first, int count)
{
    QJsonArray games;
    for (int i = first; i < first + count; ++i)
        games << gameJson(i, i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : i + 2);
    return games;
}

// A public match of a game, as GET /match/by-platform-and-game gives it.
inline QJsonObject matchJson(int i, const QDateTime &date, const QString &description = {})
{
    return QJsonObject{{"_id", QStringLiteral("bg%1").arg(i)},
                       {"game", "g1"},
                       {"platform", 4},
                       {"date", date.toUTC().toString(Qt::ISODateWithMs)},
                       {"user", "owner"},
                       {"inviteds", QJsonArray()},
                       {"title", QStringLiteral("Open lobby %1").arg(i + 1)},
                       {"description", description},
                       {"duration", 30},
                       {"joined", QJsonArray()},
                       {"private", false},
                       {"status", 0},
                       {"createdAt", date.toUTC().toString(Qt::ISODateWithMs)},
                       {"lanEnabled", false},
                       {"blockedUsers", QJsonArray()}};
}

} // namespace browsekit
