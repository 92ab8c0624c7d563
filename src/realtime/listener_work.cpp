/*
 * Counts work under way through tokens and lets a coroutine wait until the count is back at zero.
 */
#include "realtime/listener_work.h"

#include "platform/alive_check.h"
#include "services/sockets_service.h"

#include <qcoro/qcorosignal.h>

// A null work makes a token that counts nothing.
ListenerWork::Token::Token(ListenerWork *work)
    : m_work(work)
{
    if (m_work)
        ++m_work->m_running;
}

ListenerWork::Token::~Token()
{
    if (!m_work)
        return;
    if (--m_work->m_running == 0)
        emit m_work->idle();
}

ListenerWork::ListenerWork(SocketsService &service)
    : QObject(&service)
{
}

ListenerWork &ListenerWork::of(SocketsService &service)
{
    if (auto *found = service.findChild<ListenerWork *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    // The service is the QObject parent: it deletes the object, and later calls find it among its
    // children.
    return *new ListenerWork(service);
}

QCoro::Task<> ListenerWork::finished()
{
    const AliveCheck alive(this);
    // Checked again after each signal, since new work may have begun before this coroutine
    // resumes.
    while (alive && m_running > 0)
        co_await qCoro(this, &ListenerWork::idle);
}

QCoro::Task<> stopAndWaitForListeners(SocketsService &service)
{
    ListenerWork &work = ListenerWork::of(service);
    service.stop();
    co_await work.finished();
}
