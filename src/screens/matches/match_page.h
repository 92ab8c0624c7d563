#pragma once

#include "screens/matches/match_room_view.h"
#include "screens/matches/selected_match_feed.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class LocalNotificationsService;
class QStackedLayout;
class Router;
class QLabel;
class Spinner;

// What the match page uses.
struct MatchPageParts {
    // The match state holder's selected match; the page starts and stops its watch.
    std::shared_ptr<SelectedMatchFeed> feed;
    // Null: the match's desktop notices are left as they are.
    std::shared_ptr<LocalNotificationsService> notifications;
    // The room view's parts; the details' feed is the page's.
    MatchRoomParts room;

    // The registered holders and services, the slots of the other features, the router's
    // ways out.
    static MatchPageParts fromLocator(Router &router);
};

// The page of "/match/:id": watches the match through the match state holder from the
// moment it opens until it closes, shows a spinner while the store has no row for it, and
// the match's room view after that, updated in place as the row changes. Opening it closes
// the desktop notices of the match's chat.
class MatchPage : public QWidget
{
    Q_OBJECT

public:
    MatchPage(QString matchId, MatchPageParts parts, QWidget *parent = nullptr);
    ~MatchPage() override;

    const QString &matchId() const { return m_matchId; }
    // Null while the spinner shows.
    MatchRoomView *roomView() const { return m_room; }
    Spinner *spinner() const { return m_spinner; }
    SelectedMatchFeed *feed() const { return m_parts.feed.get(); }

private:
    void follow();

    QString m_matchId;
    MatchPageParts m_parts;
    QStackedLayout *m_stack;
    QWidget *m_spinnerView;
    Spinner *m_spinner;
    QLabel *m_error; // "Error loading match", in the spinner's place
    QPointer<MatchRoomView> m_room;
};
