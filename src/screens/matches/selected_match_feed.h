#pragma once

#include "repositories/match_with_game.h"

#include <QObject>
#include <QString>

#include <optional>

// The match the open match page shows, as the match state holder keeps it live from the
// local store: the page starts and stops the watch, the page and its details dialog follow
// selected(). One implementation sits over MatchesBloc; tests may give their own.
class SelectedMatchFeed : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // None from a new watch's start until the store has the pair.
    virtual std::optional<MatchWithGame> selected() const = 0;
    // Clears the selected match, then follows the stored pair of that id.
    virtual void watch(const QString &matchId) = 0;
    virtual void stopWatching() = 0;
    // The watched match could not be had: the page shows its error.
    virtual bool failed() const { return false; }

signals:
    // selected() or failed() holds another value.
    void selectedChanged();
};
