#pragma once

#include "platform/bloc_clock.h"

#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// How a state holder runs the handler of one event type.
enum class EventMode {
    // Every event starts its handler at once, even while earlier ones still run.
    concurrent,
    // At most one event per 100 ms (leading edge, nothing replayed), and none while a
    // handler of this type still runs: the load-more events of the paging lists.
    throttleDroppable,
    // A new event supersedes the running handler: its later states are dropped and its
    // scope (and the connections made in it) goes.
    restartable,
    // An event that arrives while a handler of this type runs is dropped.
    droppable,
    // Events wait their turn: one handler at a time, in arrival order, the next starting when
    // the previous one has finished. Every queued type of one holder shares the one queue, so
    // a load and a save registered this way never overlap either.
    queued,
};

// The untyped half of Bloc<State>: the change signal, the name used in logs, the clock
// and the error path of handlers. Used from the UI thread only.
class BlocBase : public QObject
{
    Q_OBJECT

public:
    // The window of EventMode::throttleDroppable.
    static constexpr std::chrono::milliseconds throttleWindow{100};

    const QString &name() const { return m_name; }

    void setClock(std::shared_ptr<const BlocClock> clock);
    const BlocClock &clock() const { return *m_clock; }

signals:
    // The state changed to a value different from the previous one.
    void stateChanged();

protected:
    explicit BlocBase(QString name, QObject *parent = nullptr);

    // Logs a handler's failure and hands it to the error reporter; the holder goes on.
    void handlerFailed(const QString &eventName, std::exception_ptr error) const;
    // An event of a type without a handler: a programming error, logged and dropped.
    void unhandledEvent(const QString &eventName) const;

    // Around the synchronous part of a handler (a coroutine's first step): the events deferred
    // in it are added once the outermost step has returned.
    void beginStep() { ++m_stepDepth; }
    void endStep();
    // Adds later: after the running step, or on the next turn of the event loop when no step
    // runs (a coroutine resumed after a wait). Dropped when the holder has gone by then.
    void deferAdd(std::function<void()> add);

    // The queue of EventMode::queued: runs the job now when nothing queued runs, else after.
    void enqueueRun(std::function<void()> job);
    // A queued handler finished (also by failing): the next one starts.
    void queuedRunEnded();

private:
    void addDeferred();
    void runQueue();

    QString m_name;
    std::shared_ptr<const BlocClock> m_clock;
    int m_stepDepth = 0;
    bool m_addingDeferred = false;
    std::vector<std::function<void()>> m_deferred;
    std::deque<std::function<void()>> m_queue;
    bool m_queueBusy = false;
    bool m_runningQueue = false;
};

// Readable name of an event type for log lines.
QString blocEventName(const char *mangledName);
