// Burst: 100,000 "chat:message" events pushed at once by the test backend (its burst
// control, over 4 conversations) to the real client, as after a reconnect to a busy group
// chat or a server replaying a backlog. Every message must end up stored, by the listener
// or by the catch-up that fetches again what the bounded queue dropped. Beside the time,
// the figures are the longest gap of a 5 ms heartbeat timer on the UI thread (the longest
// stall a user would feel), the peak growth of resident memory over the start and what is
// left of it once the burst is stored. The reference writes the same rows with one
// transaction and one prepared INSERT.

#include "raw_insert_reference.h"
#include "realtime_bench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <unistd.h>

using namespace benchrt;

namespace {

constexpr int kConversations = 4;
const QDateTime kStart(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);

QString burstPrefix(int roundIndex)
{
    return QStringLiteral("burst%1").arg(roundIndex);
}

// The rows the backend's burst makes: message i in conversation i % 4, i ms after the start.
QJsonArray burst(int count, int roundIndex)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const int c = i % kConversations;
        list.append(QJsonObject{{QStringLiteral("id"), burstPrefix(roundIndex) + QStringLiteral("-%1").arg(i)},
                                {QStringLiteral("creator"), peerId(c)},
                                {QStringLiteral("conversation"), conversationId(c)},
                                {QStringLiteral("content"), QStringLiteral("burst message %1 of %2").arg(i).arg(count)},
                                {QStringLiteral("date"), isoDateText(kStart.addMSecs(i))}});
    }
    return list;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The UI thread's pulse: the longest gap between two ticks, and the peak of resident memory.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    double longestGapMs() const { return double(m_longest) / 1e6; }
    double peakMegabytes() const { return m_peak; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        if (++m_ticks % 4 == 0)
            m_peak = std::max(m_peak, residentMegabytes());
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    double m_peak = 0;
    int m_ticks = 0;
};

void listenerRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    Client *c = clientOrSkip(state, kConversations);
    if (!c)
        return;
    int roundIndex = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->resetBackend();
        c->resetStore();
        until([] { return false; }, 200);
        const double before = residentMegabytes();
        QJsonArray conversations;
        QJsonArray creators;
        for (int i = 0; i < kConversations; ++i) {
            conversations.append(conversationId(i));
            creators.append(peerId(i));
        }
        state.ResumeTiming();
        auto heartbeat = std::make_unique<Heartbeat>();
        c->backend.control("POST", QStringLiteral("/chat/burst"),
                           {{QStringLiteral("count"), count},
                            {QStringLiteral("conversations"), conversations},
                            {QStringLiteral("creators"), creators},
                            {QStringLiteral("prefix"), burstPrefix(roundIndex++)},
                            {QStringLiteral("start"), isoDateText(kStart)}});
        // Counting the rows is a store read of its own: every 250 ms is enough.
        QElapsedTimer sinceCount;
        sinceCount.start();
        qint64 stored = 0;
        const bool done = until(
            [&] {
                if (sinceCount.elapsed() < 250)
                    return false;
                sinceCount.restart();
                stored = c->storedMessages();
                return stored >= count;
            },
            benchwait::kTaskTimeoutMs);
        state.PauseTiming();
        const double stall = heartbeat->longestGapMs();
        const double peak = heartbeat->peakMegabytes();
        heartbeat.reset();
        // What the burst leaves behind once the queues are empty and the loop is idle.
        until([] { return false; }, 1000);
        const double after = residentMegabytes();
        state.counters["stall_ms"] = stall;
        state.counters["rss_peak_growth_MB"] = peak - before;
        state.counters["rss_after_growth_MB"] = after - before;
        state.counters["stored"] = double(stored);
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("not every message of the burst was stored in time");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void referenceRun(benchmark::State &state)
{
    rawInsertReference(state, burst);
}

void listener(benchmark::State &state)
{
    benchwait::guarded(state, listenerRun);
}

void reference(benchmark::State &state)
{
    benchwait::guarded(state, referenceRun);
}

} // namespace

BENCHMARK(reference)->Name("burst/reference")->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(listener)->Name("burst/listener")->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
