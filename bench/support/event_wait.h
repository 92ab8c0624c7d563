#pragma once

// Waiting in a benchmark for work that ends on the event loop (the store thread's
// answers, socket frames). The loop sleeps until an event comes (it does not spin, so
// the UI thread's CPU time stays its own work), and a time-out gives up cleanly: the
// benchmark is marked skipped, and a task still running may end later without touching
// anything of the caller's that is gone.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace benchwait {

constexpr int kTaskTimeoutMs = 120000;

// Runs the event loop until done() or the time-out; false on time-out.
inline bool until(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Only there to wake the loop at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template<class T>
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
};

// Owns the task and its outcome: after a time-out it may still run to its end.
template<class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            T value = co_await task;
            outcome->value = std::move(value);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template<class T>
std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task, int timeoutMs)
{
    auto outcome = std::make_shared<Outcome<T>>();
    QCoro::Task<> runner = settle(std::move(task), outcome);
    until([&outcome] { return outcome->done; }, timeoutMs);
    return outcome;
}

inline std::string describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

// False, with the benchmark marked skipped, when the task failed or did not end in time.
template<class T>
bool reportOutcome(benchmark::State &state, const Outcome<T> &outcome, int timeoutMs)
{
    if (!outcome.done) {
        state.SkipWithError(("a job did not finish in " + std::to_string(timeoutMs / 1000) + " s").c_str());
        return false;
    }
    if (outcome.error) {
        state.SkipWithError(describe(outcome.error).c_str());
        return false;
    }
    return true;
}

inline bool taskOrSkip(benchmark::State &state, QCoro::Task<> task, int timeoutMs = kTaskTimeoutMs)
{
    return reportOutcome(state, *run(std::move(task), timeoutMs), timeoutMs);
}

template<class T>
bool taskOrSkip(benchmark::State &state, QCoro::Task<T> task, T &result, int timeoutMs = kTaskTimeoutMs)
{
    const auto outcome = run(std::move(task), timeoutMs);
    if (!reportOutcome(state, *outcome, timeoutMs))
        return false;
    result = std::move(*outcome->value);
    return true;
}

// Drops the result of a task whose value is not needed.
template<class T>
bool taskOrSkip(benchmark::State &state, QCoro::Task<T> task, int timeoutMs = kTaskTimeoutMs)
{
    return reportOutcome(state, *run(std::move(task), timeoutMs), timeoutMs);
}

// Runs the task to its end and gives its value; throws what it threw, or on a time-out.
// A benchmark run through guarded() turns either into a skipped figure.
template<class T>
T finish(QCoro::Task<T> task, int timeoutMs = kTaskTimeoutMs)
{
    const auto outcome = run(std::move(task), timeoutMs);
    if (!outcome->done)
        throw std::runtime_error("a job did not finish in " + std::to_string(timeoutMs / 1000) + " s");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Runs a benchmark's body; what it throws marks the benchmark skipped instead of ending
// the process.
inline void guarded(benchmark::State &state, void (*body)(benchmark::State &))
{
    try {
        body(state);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    } catch (...) {
        state.SkipWithError("an unknown failure");
    }
}

} // namespace benchwait
