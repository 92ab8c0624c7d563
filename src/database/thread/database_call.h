/*
 * Turns a function over a StoreSession into an awaitable object. Suspending packs the function
 * into a DatabaseJob and posts it to the server; the job leaves its result or failure in a State
 * shared with the awaiter, and its done callback queues the resume. The State needs no lock, since
 * the database thread finishes writing it before it queues that call. One object serves one
 * co_await, as suspending moves the work out.
 */
#pragma once

#include "database/thread/database_job.h"
#include "database/thread/database_server.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// co_await of one job: the job runs on the database thread and the awaiting coroutine
// resumes on its own thread, through a queued call to that thread's mailbox object.
template<class R>
class DatabaseCall
{
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::coroutine_handle<> awaiting;
    };

public:
    DatabaseCall(std::shared_ptr<DatabaseServer> server, std::shared_ptr<QObject> mailbox, DatabaseJob::Kind kind,
                 QSet<QString> tables, std::function<R(StoreSession &)> work)
        : m_server(std::move(server))
        , m_mailbox(std::move(mailbox))
        , m_kind(kind)
        , m_tables(std::move(tables))
        , m_work(std::move(work))
        , m_state(std::make_shared<State>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Must be set before post: the database thread may run the job while this function is
        // still returning.
        m_state->awaiting = awaiting;
        DatabaseJob job;
        job.kind = m_kind;
        job.tables = std::move(m_tables);
        job.run = [state = m_state, work = std::move(m_work)](StoreSession &session) {
            if constexpr (std::is_void_v<R>) {
                work(session);
                state->value.emplace();
            } else {
                state->value.emplace(work(session));
            }
        };
        job.done = [state = m_state, mailbox = m_mailbox](std::exception_ptr error) {
            state->error = error;
            QMetaObject::invokeMethod(
                mailbox.get(), [state] { state->awaiting.resume(); }, Qt::QueuedConnection);
        };
        m_server->post(std::move(job));
    }

    R await_resume()
    {
        // The error goes first: a write whose work stored a value still fails when the commit of
        // its group does.
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_state->value);
    }

private:
    std::shared_ptr<DatabaseServer> m_server;
    std::shared_ptr<QObject> m_mailbox;
    DatabaseJob::Kind m_kind;
    QSet<QString> m_tables;
    std::function<R(StoreSession &)> m_work;
    std::shared_ptr<State> m_state;
};
