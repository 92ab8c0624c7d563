/*
 * Runs delayed callbacks on single-shot QTimers, found again by id in a hash until they fire or
 * are cancelled. One instance serves the whole process.
 */
#include "components/feedback/feedback_clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

class SystemFeedbackClock final : public FeedbackClock
{
public:
    SystemFeedbackClock() { m_elapsed.start(); }

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(m_elapsed.elapsed()); }

    int schedule(std::chrono::milliseconds delay, Callback callback) override
    {
        const int id = m_next++;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setInterval(delay);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, callback = std::move(callback)] {
            // The entry goes before the callback runs, so a callback that cancels its own id does
            // nothing. The timer is still emitting its signal, so its deletion is deferred.
            m_timers.remove(id);
            timer->deleteLater();
            callback();
        });
        m_timers.insert(id, timer);
        timer->start();
        return id;
    }

    void cancel(int id) override
    {
        // An unknown or finished id yields a null pointer from take(), and nothing happens.
        if (QPointer<QTimer> timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer m_elapsed;
    QHash<int, QPointer<QTimer>> m_timers;
    int m_next = 1;
};

} // namespace

std::shared_ptr<FeedbackClock> systemFeedbackClock()
{
    static const std::shared_ptr<FeedbackClock> clock = std::make_shared<SystemFeedbackClock>();
    return clock;
}
