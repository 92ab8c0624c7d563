#pragma once

#include <QObject>
#include <QPointer>

class QScrollBar;

// The paging lists' rule: at or past 90 % of the scroll range, or for a reversed list (newest
// at the bottom, older pages loaded at the top) at or under 10 %. A range of zero (a list that
// fits) has no end to reach.
bool isScrolledNearEnd(int value, int maximum, bool reversed);

// Says `nearEnd` once each time a scroll bar arrives in the end zone, not once per pixel in
// it: it fires again after the user left the zone or the list grew. While suspended (a view
// putting its rows back in place after a change) it only notes growth.
class NearEndWatcher : public QObject
{
    Q_OBJECT

public:
    explicit NearEndWatcher(QScrollBar *bar, QObject *parent = nullptr);

    void setReversed(bool reversed);
    bool isReversed() const { return m_reversed; }
    void setSuspended(bool suspended);

signals:
    void nearEnd();

private:
    void onRangeChanged(int minimum, int maximum);
    void check();

    QPointer<QScrollBar> m_bar;
    bool m_reversed = false;
    bool m_armed = true;
    bool m_suspended = false;
    int m_maximum = 0;
};
