/*
 * Decides when a state holder's added events and queued handlers run. Adds made inside a step are
 * parked by deferAdd and released by endStep when the outermost step returns; enqueueRun and
 * queuedRunEnded both drive one job queue through runQueue. Each of the two loops has a flag
 * against re-entry, so a nested call leaves its work in the container for the outer loop to reach.
 */
#include "platform/bloc_base.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"

#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>

BlocBase::BlocBase(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_clock(steadyBlocClock())
{
}

void BlocBase::setClock(std::shared_ptr<const BlocClock> clock)
{
    m_clock = clock ? std::move(clock) : steadyBlocClock();
}

void BlocBase::handlerFailed(const QString &eventName, std::exception_ptr error) const
{
    appLog().error(m_name + QStringLiteral(": handling ") + eventName + QStringLiteral(" failed: "), error);
    try {
        errorReporter().reportUncaught(m_name, error);
    } catch (...) {
        // Reporting is best effort.
    }
}

void BlocBase::unhandledEvent(const QString &eventName) const
{
    appLog().error(m_name + QStringLiteral(": no handler for ") + eventName + QStringLiteral(", event dropped"));
}

void BlocBase::endStep()
{
    if (--m_stepDepth == 0)
        addDeferred();
}

void BlocBase::deferAdd(std::function<void()> add)
{
    if (m_stepDepth > 0) {
        m_deferred.push_back(std::move(add));
        return;
    }
    QTimer::singleShot(0, this, std::move(add));
}

void BlocBase::addDeferred()
{
    // An event added while the deferred ones are added waits behind them, in order.
    if (m_addingDeferred)
        return;
    m_addingDeferred = true;
    // Running an add can append to m_deferred and reallocate it, so the loop uses an index,
    // rereads size() and calls a copy; an iterator or reference could dangle.
    for (size_t i = 0; i < m_deferred.size(); ++i) {
        const std::function<void()> add = m_deferred[i];
        add();
    }
    m_deferred.clear();
    m_addingDeferred = false;
}

void BlocBase::enqueueRun(std::function<void()> job)
{
    m_queue.push_back(std::move(job));
    runQueue();
}

void BlocBase::queuedRunEnded()
{
    m_queueBusy = false;
    runQueue();
}

void BlocBase::runQueue()
{
    // A loop, not recursion: a long queue of handlers that end at once stays flat.
    if (m_runningQueue)
        return;
    m_runningQueue = true;
    while (!m_queueBusy && !m_queue.empty()) {
        const std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the call because a job that ends at once can call queuedRunEnded from inside
        // job(): that clears the flag, its own runQueue returns early, and this loop takes the
        // next job.
        m_queueBusy = true;
        job();
    }
    m_runningQueue = false;
}

QString blocEventName(const char *mangledName)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled) : QString::fromUtf8(mangledName);
    std::free(demangled);
    return name;
}
