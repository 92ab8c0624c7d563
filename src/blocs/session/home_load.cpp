/*
 * Races a session load against a 15 s timer and keeps the outcome of whichever ends first. Each
 * start raises the attempt number and spawns both coroutines with it. Both finish in settle, which
 * takes one result per attempt and drops the rest.
 */
#include "blocs/session/home_load.h"
#include "platform/alive_check.h"

#include "platform/spawn.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

// QCoro's own sleep: awaiting QTimer::timeout as a signal binds its private tag argument to a
// null reference, which the undefined-behaviour sanitizer stops at.
QCoro::Task<> realSleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace

HomeLoad::HomeLoad(Load load, Sleep sleep, QObject *parent)
    : QObject(parent)
    , m_load(std::move(load))
    , m_sleep(sleep ? std::move(sleep) : Sleep(realSleep))
{
    start();
}

HomeLoad::~HomeLoad() = default;

bool HomeLoad::timedOut() const
{
    if (!m_error)
        return false;
    // Rethrowing is the way to learn the type behind an exception_ptr.
    try {
        std::rethrow_exception(m_error);
    } catch (const HomeLoadTimeout &) {
        return true;
    } catch (...) {
    }
    return false;
}

void HomeLoad::start()
{
    // The number and the loading status are set before the spawns: settle checks both, and a load
    // may end without ever suspending.
    const quint64 attempt = ++m_attempt;
    m_status = Status::loading;
    m_profile.reset();
    m_error = nullptr;
    emit changed();
    spawn(runLoad(attempt), QStringLiteral("HomeLoad"));
    spawn(runTimer(attempt), QStringLiteral("HomeLoad"));
}

QCoro::Task<> HomeLoad::runLoad(quint64 attempt)
{
    const AliveCheck alive(this);
    // A copy in the coroutine's frame keeps the callable and its captures alive until the load
    // ends, even if this object goes first.
    const Load load = m_load;
    std::optional<UserProfile> profile;
    std::exception_ptr error;
    try {
        profile = co_await load();
    } catch (...) {
        error = std::current_exception();
    }
    if (alive)
        settle(attempt, error ? Status::failed : Status::loaded, std::move(profile), error);
}

QCoro::Task<> HomeLoad::runTimer(quint64 attempt)
{
    const AliveCheck alive(this);
    const Sleep sleep = m_sleep;
    // Nothing cancels the timer. After a load that ended at 2 s it still wakes at 15 s, and settle
    // ignores it because the status is no longer loading.
    co_await sleep(limit);
    if (alive)
        settle(attempt, Status::failed, std::nullopt,
               std::make_exception_ptr(HomeLoadTimeout("HomeLoad: the session load took longer than 15 s")));
}

void HomeLoad::settle(quint64 attempt, Status status, std::optional<UserProfile> profile, std::exception_ptr error)
{
    // Only the first to end of the current attempt counts.
    if (attempt != m_attempt || m_status != Status::loading)
        return;
    m_status = status;
    m_profile = std::move(profile);
    m_error = error;
    emit changed();
}

QCoro::Task<> HomeLoad::reload()
{
    const AliveCheck alive(this);
    start();
    const quint64 attempt = m_attempt;
    // alive is tested first because the other conditions read members. A newer attempt also ends
    // the wait.
    while (alive && m_attempt == attempt && m_status == Status::loading)
        co_await qCoro(this, &HomeLoad::changed);
}

QCoro::Task<> HomeLoad::refresh(std::function<void()> beforeReload)
{
    if (beforeReload)
        beforeReload();
    co_await reload();
}
