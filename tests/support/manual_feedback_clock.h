#pragma once

#include "components/feedback/feedback_clock.h"

#include <map>

// The pop-ups' clock for tests: timers run only when the test moves the time, each due one in
// turn (one that schedules another due by then runs that too).
class ManualFeedbackClock final : public FeedbackClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    int schedule(std::chrono::milliseconds delay, Callback callback) override
    {
        const int id = m_next++;
        m_due.emplace(id, Timer{m_now + delay, std::move(callback)});
        return id;
    }
    void cancel(int id) override { m_due.erase(id); }
    int pending() const { return int(m_due.size()); }
    void advance(std::chrono::milliseconds by)
    {
        m_now += by;
        for (bool ran = true; ran;) {
            ran = false;
            for (auto it = m_due.begin(); it != m_due.end(); ++it) {
                if (it->second.at <= m_now) {
                    Callback callback = std::move(it->second.callback);
                    m_due.erase(it);
                    callback();
                    ran = true;
                    break;
                }
            }
        }
    }

private:
    struct Timer {
        std::chrono::milliseconds at;
        Callback callback;
    };
    std::chrono::milliseconds m_now{0};
    int m_next = 1;
    std::map<int, Timer> m_due;
};
