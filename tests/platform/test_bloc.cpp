#include "platform/app_log.h"
#include "platform/bloc.h"
#include "platform/error_reporter.h"
#include "support/fake_bloc_clock.h"
#include "support/manual_gate.h"
#include "support/recording_reporter.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

struct CounterState {
    int value = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

struct LoadMore {
    int id;
};
struct Watch {
    int id;
};
struct Join {
    int id;
};
struct Set {
    int value;
};
struct Tick {
    int id;
};
struct Boom {};
struct BoomLater {};
struct Unhandled {};
// Deferred adds: the first adds two events later and emits; the second records its turn.
struct Chain {
    int id;
};
struct Follow {
    int id;
};
// A coroutine that defers an event after its wait.
struct ChainAfterWait {
    int id;
};
// Queued: Queue and QueueSave share the queue; QueueNow ends at once; QueueBoom fails.
struct Queue {
    int id;
};
struct QueueSave {
    int id;
};
struct QueueNow {
    int id;
};
struct QueueBoom {};
// A restartable subscription to a feed, and the reset that ends it.
struct Subscribe {
    int id;
};
struct EndSubscription {};
// Emits the whole minutes since a wall-clock time.
struct Age {
    std::chrono::milliseconds since;
};

// A source that delivers only while the listener's handle lives, as a store watch does.
class Feed
{
public:
    class Handle
    {
    public:
        explicit Handle(std::shared_ptr<std::function<void(int)>> listener)
            : m_listener(std::move(listener))
        {
        }

    private:
        std::shared_ptr<std::function<void(int)>> m_listener;
    };

    Handle listen(std::function<void(int)> onValue)
    {
        auto listener = std::make_shared<std::function<void(int)>>(std::move(onValue));
        m_listeners.push_back(listener);
        return Handle(listener);
    }
    // Hands value to every listener whose handle still lives; the number reached.
    int push(int value)
    {
        int reached = 0;
        for (const auto &weak : m_listeners)
            if (const auto listener = weak.lock()) {
                (*listener)(value);
                ++reached;
            }
        return reached;
    }
    int listening() const
    {
        int count = 0;
        for (const auto &weak : m_listeners)
            count += weak.expired() ? 0 : 1;
        return count;
    }

private:
    std::vector<std::weak_ptr<std::function<void(int)>>> m_listeners;
};

// One handler run that a test ends by hand.
struct Run {
    int id;
    std::chrono::milliseconds started;
    std::shared_ptr<ManualGate> gate;
};

class ProbeBloc final : public Bloc<CounterState>
{
public:
    ProbeBloc()
        : Bloc(QStringLiteral("ProbeBloc"), CounterState{})
    {
        on<LoadMore>(&ProbeBloc::onLoadMore, EventMode::throttleDroppable);
        on<Watch>(&ProbeBloc::onWatch, EventMode::restartable);
        on<Join>(&ProbeBloc::onJoin, EventMode::droppable);
        on<Tick>(&ProbeBloc::onTick);
        on<Set>([this](Set event, Emitter out) {
            CounterState next = state();
            next.value = event.value;
            out(next);
        });
        on<Boom>([](Boom, Emitter) { throw std::runtime_error("sync failure"); });
        on<BoomLater>(&ProbeBloc::onBoomLater, EventMode::droppable);
        on<Chain>([this](Chain event, Emitter out) {
            order << QStringLiteral("chain %1 starts").arg(event.id);
            addDeferred(Follow{event.id * 10 + 1});
            addDeferred(Follow{event.id * 10 + 2});
            out(CounterState{event.id, QStringLiteral("chain")});
            order << QStringLiteral("chain %1 ends").arg(event.id);
        });
        on<Follow>([this](Follow event, Emitter out) {
            order << QStringLiteral("follow %1 sees %2").arg(event.id).arg(state().value);
            // A deferred event's own deferred add waits behind those deferred before it.
            if (event.id == 11)
                addDeferred(Follow{111});
            out(CounterState{event.id, QStringLiteral("follow")});
        });
        on<ChainAfterWait>(&ProbeBloc::onChainAfterWait);
        on<Queue>(&ProbeBloc::onQueue, EventMode::queued);
        on<QueueSave>(&ProbeBloc::onQueueSave, EventMode::queued);
        on<QueueNow>([this](QueueNow event, Emitter) { order << QStringLiteral("now %1").arg(event.id); },
                     EventMode::queued);
        on<QueueBoom>(&ProbeBloc::onQueueBoom, EventMode::queued);
        on<Subscribe>(
            [this](Subscribe event, Emitter out) {
                order << QStringLiteral("subscribe %1").arg(event.id);
                out.keep(feed.listen([out, id = event.id](int value) {
                    out(CounterState{value, QString::number(id)});
                }));
            },
            EventMode::restartable);
        on<EndSubscription>([this](EndSubscription, Emitter out) {
            cancelRun<Subscribe>();
            out(CounterState{-1, QStringLiteral("ended")});
        });
        on<Age>([this](Age event, Emitter out) {
            const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(clock().wallNow() - event.since);
            out(CounterState{int(minutes.count()), QStringLiteral("age")});
        });
    }

    void cancelWatch() { cancelRun<Watch>(); }

    std::vector<Run> runs;
    std::vector<QPointer<QObject>> scopes;
    QStringList order;
    Feed feed;

private:
    // Every coroutine handler waits on a gate of its own, then emits its id.
    QCoro::Task<> waitThenEmit(int id, Emitter out, QString label)
    {
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{id, clock().now(), gate});
        scopes.emplace_back(out.scope());
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        if (!out.isActive())
            co_return;
        out(CounterState{id, label});
    }

    QCoro::Task<> onLoadMore(LoadMore event, Emitter out)
    {
        return waitThenEmit(event.id, std::move(out), QStringLiteral("load"));
    }
    QCoro::Task<> onWatch(Watch event, Emitter out)
    {
        return waitThenEmit(event.id, std::move(out), QStringLiteral("watch"));
    }
    QCoro::Task<> onJoin(Join event, Emitter out)
    {
        return waitThenEmit(event.id, std::move(out), QStringLiteral("join"));
    }
    QCoro::Task<> onTick(Tick event, Emitter out)
    {
        return waitThenEmit(event.id, std::move(out), QStringLiteral("tick"));
    }

    // Records its start and end in order, around a gate of its own.
    QCoro::Task<> queuedRun(QString what, int id, Emitter out)
    {
        order << QStringLiteral("%1 %2 starts").arg(what).arg(id);
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{id, clock().now(), gate});
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        if (!out.isActive())
            co_return;
        order << QStringLiteral("%1 %2 ends").arg(what).arg(id);
        out(CounterState{id, what});
    }
    QCoro::Task<> onQueue(Queue event, Emitter out) { return queuedRun(QStringLiteral("load"), event.id, out); }
    QCoro::Task<> onQueueSave(QueueSave event, Emitter out) { return queuedRun(QStringLiteral("save"), event.id, out); }
    QCoro::Task<> onQueueBoom(QueueBoom, Emitter)
    {
        order << QStringLiteral("boom starts");
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{-1, clock().now(), gate});
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        throw std::runtime_error("queued failure");
    }

    QCoro::Task<> onChainAfterWait(ChainAfterWait event, Emitter out)
    {
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{event.id, clock().now(), gate});
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        if (!out.isActive())
            co_return;
        addDeferred(Follow{event.id});
        out(CounterState{event.id, QStringLiteral("after wait")});
        order << QStringLiteral("after wait %1 ends").arg(event.id);
    }

    QCoro::Task<> onBoomLater(BoomLater, Emitter)
    {
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{-1, clock().now(), gate});
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        throw std::runtime_error("async failure");
    }
};

std::vector<int> runIds(const ProbeBloc &bloc)
{
    std::vector<int> ids;
    for (const Run &run : bloc.runs)
        ids.push_back(run.id);
    return ids;
}

} // namespace

class TestBloc : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setErrorReporter(nullptr); }

    // Arrival times and one handler duration in, the events whose handler ran out.
    void throttleDroppableTable_data()
    {
        QTest::addColumn<QList<int>>("arrivals");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QList<int>>("expectedRuns");

        QTest::newRow("ten within 50 ms while idle")
            << QList<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45} << 500 << QList<int>{0};
        QTest::newRow("busy at 150 ms dropped, after the end runs")
            << QList<int>{0, 150, 300} << 200 << QList<int>{0, 2};
        QTest::newRow("a busy-dropped event still opens a window") << QList<int>{0, 150, 220} << 200 << QList<int>{0};
        QTest::newRow("99 ms throttled, 100 ms passes") << QList<int>{0, 99, 100} << 10 << QList<int>{0, 2};
        QTest::newRow("spaced quick handlers all run") << QList<int>{0, 100, 200, 300} << 10 << QList<int>{0, 1, 2, 3};
        QTest::newRow("handler ending as the next arrives") << QList<int>{0, 100} << 100 << QList<int>{0, 1};
        QTest::newRow("slow handler drops spaced events")
            << QList<int>{0, 120, 240, 360, 480} << 400 << QList<int>{0, 4};
        QTest::newRow("burst after a long pause")
            << QList<int>{0, 50, 1000, 1001, 1099, 1100} << 30 << QList<int>{0, 2, 5};
    }

    void throttleDroppableTable()
    {
        QFETCH(QList<int>, arrivals);
        QFETCH(int, duration);
        QFETCH(QList<int>, expectedRuns);

        auto clock = std::make_shared<FakeBlocClock>();
        ProbeBloc bloc;
        bloc.setClock(clock);
        const auto origin = clock->now();
        const std::chrono::milliseconds length(duration);
        size_t finished = 0;
        // Ends, in start order, every run whose time is up at the given moment.
        auto finishDue = [&](std::chrono::milliseconds at) {
            while (finished < bloc.runs.size() && bloc.runs[finished].started + length <= at) {
                Run run = bloc.runs[finished++];
                clock->set(run.started + length);
                run.gate->release();
            }
        };
        for (int i = 0; i < arrivals.size(); ++i) {
            const auto at = origin + std::chrono::milliseconds(arrivals[i]);
            finishDue(at);
            clock->set(at);
            bloc.add(LoadMore{i});
        }
        finishDue(std::chrono::milliseconds::max() / 2);
        // A dropped event is never replayed, however long we wait.
        clock->advance(10s);
        finishDue(std::chrono::milliseconds::max() / 2);

        const std::vector<int> expected(expectedRuns.begin(), expectedRuns.end());
        QCOMPARE(runIds(bloc), expected);
        QCOMPARE(bloc.state().value, expected.back());
    }

    void dropWhileBusy()
    {
        ProbeBloc bloc;
        bloc.add(Join{1});
        bloc.add(Join{2});
        QCOMPARE(runIds(bloc), std::vector<int>{1});
        bloc.runs[0].gate->release();
        QCOMPARE(bloc.state().value, 1);
        bloc.add(Join{3});
        QCOMPARE(runIds(bloc), (std::vector<int>{1, 3}));
        // Other event types are not held back by a busy one.
        bloc.add(Set{9});
        QCOMPARE(bloc.state().value, 9);
        bloc.runs[1].gate->release();
        QCOMPARE(bloc.state(), (CounterState{3, QStringLiteral("join")}));
    }

    void restartableDropsStaleResults()
    {
        ProbeBloc bloc;
        QSignalSpy changes(&bloc, &BlocBase::stateChanged);
        bloc.add(Watch{1});
        bloc.add(Watch{2});
        QCOMPARE(runIds(bloc), (std::vector<int>{1, 2}));
        // The superseded run's scope (and any watch connected in it) is gone at once.
        QVERIFY(bloc.scopes[0].isNull());
        QVERIFY(!bloc.scopes[1].isNull());

        bloc.runs[1].gate->release();
        QCOMPARE(bloc.state().value, 2);
        bloc.runs[0].gate->release(); // the stale run finishes late
        QCOMPARE(bloc.state().value, 2);
        QCOMPARE(changes.count(), 1);

        bloc.add(Watch{3});
        QVERIFY(bloc.scopes[1].isNull());
        bloc.runs[2].gate->release();
        QCOMPARE(bloc.state().value, 3);
    }

    void concurrentHandlersOverlap()
    {
        ProbeBloc bloc;
        bloc.add(Tick{1});
        bloc.add(Tick{2});
        QCOMPARE(runIds(bloc), (std::vector<int>{1, 2}));
        bloc.runs[1].gate->release();
        bloc.runs[0].gate->release();
        QCOMPARE(bloc.state().value, 1); // each run emits when it ends
    }

    void equalStateIsNotEmitted()
    {
        ProbeBloc bloc;
        QSignalSpy changes(&bloc, &BlocBase::stateChanged);
        bloc.add(Set{5});
        bloc.add(Set{5});
        QCOMPARE(changes.count(), 1);
        bloc.add(Set{0});
        bloc.add(Set{0});
        QCOMPARE(changes.count(), 2);
        QCOMPARE(bloc.state(), CounterState{});
    }

    void failingHandlerIsLoggedReportedAndSurvived()
    {
        auto reporter = std::make_shared<UncaughtReporter>();
        setErrorReporter(reporter);
        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message + record.exception;
        });

        ProbeBloc bloc;
        bloc.add(Boom{});
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("ProbeBloc: handling ") && errors[0].endsWith("sync failure"),
                 qPrintable(errors[0]));
        bloc.add(Set{4});
        QCOMPARE(bloc.state().value, 4);

        bloc.add(BoomLater{});
        bloc.add(BoomLater{}); // dropped: the first still runs
        QCOMPARE(bloc.runs.size(), size_t(1));
        bloc.runs[0].gate->release();
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[1].endsWith("async failure"));
        // The failed run no longer counts as busy.
        bloc.add(BoomLater{});
        QCOMPARE(bloc.runs.size(), size_t(2));
        bloc.runs[1].gate->release();
        QCOMPARE(reporter->contexts, (QStringList{"ProbeBloc", "ProbeBloc", "ProbeBloc"}));
        QCOMPARE(bloc.state().value, 4);
        appLog().removeObserver(observer);
    }

    void unhandledEventIsLoggedAndDropped()
    {
        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message;
        });
        ProbeBloc bloc;
        bloc.add(Unhandled{});
        appLog().removeObserver(observer);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("no handler for") && errors[0].contains("Unhandled"), qPrintable(errors[0]));
    }

    // An event deferred in a handler runs after that handler's step, after its emissions,
    // and in the order deferred; an external add made meanwhile is not delayed.
    void deferredAddRunsAfterTheStep()
    {
        ProbeBloc bloc;
        bloc.add(Chain{1});
        const QStringList expected{"chain 1 starts", "chain 1 ends", "follow 11 sees 1", "follow 12 sees 11",
                                   "follow 111 sees 12"};
        QCOMPARE(bloc.order, expected);
        QCOMPARE(bloc.state().value, 111);
    }

    // After a wait no step of the holder is running: the event goes through the event loop,
    // still after the rest of the resumed step, and not at all when the holder has gone.
    void deferredAddAfterAWaitRunsOnTheNextTurn()
    {
        ProbeBloc bloc;
        bloc.add(ChainAfterWait{7});
        bloc.runs[0].gate->release();
        QCOMPARE(bloc.order, QStringList{"after wait 7 ends"});
        QCOMPARE(bloc.state().label, QStringLiteral("after wait"));
        QTRY_COMPARE(bloc.order.size(), 2);
        QCOMPARE(bloc.order[1], QStringLiteral("follow 7 sees 7"));

        std::shared_ptr<ManualGate> gate;
        {
            auto gone = std::make_unique<ProbeBloc>();
            gone->add(ChainAfterWait{8});
            gate = gone->runs[0].gate;
            // Resumed while the holder lives, destroyed before the loop turns.
            gate->release();
            QCOMPARE(gone->order, QStringList{"after wait 8 ends"});
        }
        QCoreApplication::processEvents(); // the deferred add finds no holder
    }

    // Queued events run one at a time in arrival order, across the queued types of a holder;
    // a failing one does not stall the queue, and other modes are not held back.
    void queuedEventsRunInArrivalOrder()
    {
        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            if (record.level == AppLogger::Level::error)
                errors << record.message + record.exception;
        });
        ProbeBloc bloc;
        bloc.add(Queue{1});
        bloc.add(QueueSave{2});
        bloc.add(QueueNow{3});
        bloc.add(QueueBoom{});
        bloc.add(Queue{4});
        QCOMPARE(bloc.order, QStringList{"load 1 starts"});
        bloc.add(Set{9}); // not queued: handled at once
        QCOMPARE(bloc.state().value, 9);

        bloc.runs[0].gate->release();
        QCOMPARE(bloc.order, (QStringList{"load 1 starts", "load 1 ends", "save 2 starts"}));
        bloc.runs[1].gate->release();
        // The one that ends at once lets the next start in the same turn.
        QCOMPARE(bloc.order.mid(3), (QStringList{"save 2 ends", "now 3", "boom starts"}));
        bloc.runs[2].gate->release();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].endsWith("queued failure"), qPrintable(errors[0]));
        QCOMPARE(bloc.order.mid(6), QStringList{"load 4 starts"});
        bloc.runs[3].gate->release();
        QCOMPARE(bloc.order.last(), QStringLiteral("load 4 ends"));
        QCOMPARE(bloc.state(), (CounterState{4, QStringLiteral("load")}));

        // Idle again: the next queued event starts at once.
        bloc.add(QueueNow{5});
        QCOMPARE(bloc.order.last(), QStringLiteral("now 5"));
        appLog().removeObserver(observer);
    }

    // A reset cancels the restartable run: its watch handle goes with it, nothing it
    // would deliver arrives, and the next watch event starts a new run.
    void resetEndsARestartableWatch()
    {
        ProbeBloc bloc;
        bloc.add(Subscribe{1});
        QCOMPARE(bloc.feed.push(5), 1);
        QCOMPARE(bloc.state(), (CounterState{5, QStringLiteral("1")}));

        // A second watch replaces the first: one listener, the newer one.
        bloc.add(Subscribe{2});
        QCOMPARE(bloc.feed.listening(), 1);
        QCOMPARE(bloc.feed.push(6), 1);
        QCOMPARE(bloc.state(), (CounterState{6, QStringLiteral("2")}));

        bloc.add(EndSubscription{});
        QCOMPARE(bloc.feed.listening(), 0);
        QCOMPARE(bloc.feed.push(7), 0);
        QCOMPARE(bloc.state(), (CounterState{-1, QStringLiteral("ended")}));

        bloc.add(Subscribe{3});
        QCOMPARE(bloc.feed.push(8), 1);
        QCOMPARE(bloc.state(), (CounterState{8, QStringLiteral("3")}));
    }

    // A run that a reset cancels while it waits emits nothing when it resumes.
    void cancelledRunDeliversNothingAfterItsWait()
    {
        ProbeBloc bloc;
        QSignalSpy changes(&bloc, &BlocBase::stateChanged);
        bloc.add(Watch{1});
        bloc.add(EndSubscription{}); // ends Subscribe runs only
        bloc.runs[0].gate->release();
        QCOMPARE(bloc.state().value, 1);

        bloc.add(Watch{2});
        bloc.cancelWatch();
        QVERIFY(bloc.scopes[1].isNull());
        const int before = changes.count();
        bloc.runs[1].gate->release();
        QCOMPARE(changes.count(), before);
        QCOMPARE(bloc.state().value, 1);
    }

    // The wall clock is the test's: whole minutes since an epoch time, the monotonic clock
    // left where it was.
    void wallClockIsInjected_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("minutes");
        QTest::newRow("none") << qint64(0) << 0;
        QTest::newRow("just under six") << qint64(6 * 60'000 - 1) << 5;
        QTest::newRow("six") << qint64(6 * 60'000) << 6;
        QTest::newRow("a day") << qint64(24 * 3'600'000) << 1440;
    }

    void wallClockIsInjected()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, minutes);
        auto clock = std::make_shared<FakeBlocClock>();
        ProbeBloc bloc;
        bloc.setClock(clock);
        const auto monotonic = clock->now();
        const std::chrono::milliseconds since{1'700'000'000'000};
        clock->setWall(since + std::chrono::milliseconds(elapsedMs));
        bloc.add(Age{since});
        QCOMPARE(bloc.state().value, minutes);
        QCOMPARE(clock->now(), monotonic);
        QCOMPARE(clock->wallNow(), since + std::chrono::milliseconds(elapsedMs));
    }

    void realWallClockIsTheEpochTime()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 wall = steadyBlocClock()->wallNow().count();
        QVERIFY(wall >= before && wall <= QDateTime::currentMSecsSinceEpoch());
    }

    void handlerOutlivingItsHolderChangesNothing()
    {
        std::shared_ptr<ManualGate> gate;
        {
            ProbeBloc bloc;
            bloc.add(Tick{1});
            gate = bloc.runs[0].gate;
        }
        gate->release(); // resumes into a destroyed holder: the emitter is inactive
        QVERIFY(gate->open);
    }
};

QTEST_GUILESS_MAIN(TestBloc)
#include "test_bloc.moc"
