#pragma once

#include "models/enums.h"
#include "services/rest_url.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Bodies and queries that MatchService sends.

struct CreateMatchRequest {
    QString title;
    QString description;
    QDateTime date; // the caller gives a UTC date-time
    QStringList inviteds;
    int game = 0; // RAWG id of the game
    int platform = 0; // RAWG id of the platform
    int duration = 0; // minutes
    bool lanEnabled = false;

    // "date" as ISO-8601 text.
    QJsonObject toJson() const;
};

struct UpdateMatchRequest {
    QString title;
    QString description;
    qint64 date = 0; // milliseconds since the Unix epoch

    // "date" travels as a number here, not as ISO-8601 text.
    QJsonObject toJson() const;
};

struct JoinLiveRoomRequest {
    QString match;
    bool audio = true;
    bool video = true;

    QJsonObject toJson() const;
};

struct MatchUserBody {
    QString matchId;
    QString userId;

    QJsonObject toJson() const;
};

struct MatchesQuery {
    MatchesFilterType type = MatchesFilterType::all;
    SortType sort = SortType::desc;
    int limit = 10;
    MatchesSortBy sortBy = MatchesSortBy::date;
    std::optional<QString> cursor; // a match id

    // {"type": name, "sort": "desc", "limit", "sortBy": "date"}, plus "cursor" when set.
    QJsonObject toJson() const;
    // The same pairs in that order, every value as text.
    resturl::QueryItems toQuery() const;
};
