#pragma once

#include "database/tables/match_table.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class BorderedButton;
class QLabel;
class QStackedLayout;
class Spinner;

// In place of the match chat input, for a player who is neither the owner nor a member:
// "Join to match". A press joins on the backend, adds the user to the stored row and hands
// the row with the user added to joined(). While the request runs a spinner stands in its
// place; a failure leaves "Failed to join the match" for as long as the button lives, and
// nothing is retried.
class JoinMatchButton : public QWidget
{
    Q_OBJECT

public:
    enum class View { button, spinner, failed };

    // The backend's join and the store's, awaited in that order; both default to the real ones.
    struct Steps {
        std::function<QCoro::Task<>(QString matchId)> joinOnBackend;
        std::function<QCoro::Task<>(QString matchId, QString userId)> joinInStore;
        static Steps real();
    };

    // userId: the signed-in user's, as the profile state had it when the button started.
    JoinMatchButton(MatchData match, QString userId, QWidget *parent = nullptr);
    JoinMatchButton(MatchData match, QString userId, Steps steps, QWidget *parent = nullptr);

    // The row the join adds the user to; a join under way keeps the row it started with.
    void setMatch(const MatchData &match) { m_match = match; }

    View view() const { return m_view; }
    BorderedButton *button() const { return m_button; }
    QString errorText() const;

    // The join; a second call while one runs, or after a failure, does nothing.
    QCoro::Task<> join();

    void retranslate();

signals:
    void joined(const MatchData &row);

private:
    void show(View view);

    MatchData m_match;
    QString m_userId;
    Steps m_steps;
    QStackedLayout *m_stack;
    BorderedButton *m_button;
    Spinner *m_spinner;
    QLabel *m_error;
    View m_view = View::button;
    bool m_busy = false;
};
