#pragma once

#include "components/media/list_pictures.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include "screens/matches/selected_match_feed.h"

class MatchService;
class UserService;

// What the details button, its dialog and the owner's actions use.
struct MatchDetailsParts {
    // The signed-in user's id: the owner is the user whose id is the match's user.
    QString userId;
    // The match page's live match; the dialog follows it while it is open.
    QPointer<SelectedMatchFeed> feed;
    // The backend; null makes the real ones.
    std::shared_ptr<MatchService> matches;
    std::shared_ptr<UserService> users;
    // The players' pictures; empty: the registered image cache, if any.
    ListPictures::Loader loadImage;
    // A cancel went through: the match lists mark it cancelled and the games lists start over.
    std::function<void(const QString &matchId)> cancelled;
    // After a cancel: to the match list, in place of the match page.
    std::function<void()> leaveToMatches;
};

// A failure of a details action: logged with the context and handed to the error reporter;
// the dialog goes on.
void reportMatchFailure(const QString &context, std::exception_ptr failure);
// The parts' services, or new real ones when none are given.
std::shared_ptr<MatchService> matchServiceOf(const MatchDetailsParts &parts);
std::shared_ptr<UserService> userServiceOf(const MatchDetailsParts &parts);
