#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QScrollBar;

// The paging lists' rule: at or past 90 % of the scroll range, or for a reversed list (newest
// at the bottom, older pages loaded at the top) at or under 10 %. A range of zero has no end to
// scroll to (the watcher counts a list that fits as resting at its end, see setContentCount).
bool isScrolledNearEnd(int value, int maximum, bool reversed);

// Says `nearEnd` once each time a scroll bar arrives in the end zone, not once per pixel in
// it: it fires again after the user left the zone or the list grew. A list resting in the zone
// that did not grow asks again, at growing intervals, until its holder says the end is reached:
// the holders throttle and drop load-more requests, so an arrival's one request may be lost.
// Rows that all fit, with no range to scroll, rest at the end too: a short first page asks for
// the next one. While suspended (a view putting its rows back in place after a change) it only
// notes growth; while hidden it asks nothing.
class NearEndWatcher : public QObject
{
    Q_OBJECT

public:
    // The first pause outlasts the holders' 100 ms throttle; each next one doubles.
    static constexpr std::chrono::milliseconds firstRepeat{150};
    static constexpr std::chrono::milliseconds longestRepeat{2000};

    explicit NearEndWatcher(QScrollBar *bar, QObject *parent = nullptr);

    void setReversed(bool reversed);
    bool isReversed() const { return m_reversed; }
    void setSuspended(bool suspended);
    // The holder has nothing more to give: no more asking until it says otherwise.
    void setEndReached(bool reached);
    bool isEndReached() const { return m_endReached; }
    void setShown(bool shown);
    // How many rows the bar scrolls over, once laid out; 0 while there are none (an empty list
    // waits for its first page, which is its holder's to load). More rows than before is a list
    // that grew: a new end to arrive at, even when they still fit.
    void setContentCount(int rows);
    // Tests shorten the pauses between the asks of a resting list.
    void setRepeatPauses(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // Whether a resting list's next ask is due.
    bool isAskingAgain() const { return m_repeat.isActive(); }

signals:
    void nearEnd();

private:
    void onRangeChanged(int minimum, int maximum);
    void check();
    void askAgain();
    bool mayAsk() const;
    bool isAtEnd() const;

    QPointer<QScrollBar> m_bar;
    QTimer m_repeat;
    std::chrono::milliseconds m_firstPause = firstRepeat;
    std::chrono::milliseconds m_longestPause = longestRepeat;
    std::chrono::milliseconds m_pause = firstRepeat;
    bool m_reversed = false;
    bool m_armed = true;
    bool m_suspended = false;
    bool m_endReached = false;
    bool m_shown = true;
    int m_maximum = 0;
    int m_rows = 0;
};
