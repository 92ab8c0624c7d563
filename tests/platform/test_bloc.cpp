#include "platform/app_log.h"
#include "platform/bloc.h"
#include "platform/error_reporter.h"
#include "support/fake_bloc_clock.h"
#include "support/manual_gate.h"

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
    }

    std::vector<Run> runs;
    std::vector<QPointer<QObject>> scopes;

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

    QCoro::Task<> onBoomLater(BoomLater, Emitter)
    {
        auto gate = std::make_shared<ManualGate>();
        runs.push_back(Run{-1, clock().now(), gate});
        ManualGateAwaiter awaiter{gate};
        co_await awaiter;
        throw std::runtime_error("async failure");
    }
};

class CountingReporter final : public ErrorReporter
{
public:
    void reportHttpFailure(int, const QByteArray &, const QUrl &) override {}
    void reportUncaught(const QString &context, std::exception_ptr) override { contexts << context; }
    QStringList contexts;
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
        auto reporter = std::make_shared<CountingReporter>();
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
