#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class SocketsService;

// The listener work of a service that is still under way: the tasks the socket's events
// started and the chat messages read but not yet stored. Sign-out stops the service and
// waits for it before it empties the store, so nothing of the old account is written
// after the wipe. One per service, across its starts.
class ListenerWork : public QObject
{
    Q_OBJECT

public:
    // Counts one piece of work for as long as it lives.
    class Token
    {
    public:
        explicit Token(ListenerWork *work);
        ~Token();
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;

    private:
        QPointer<ListenerWork> m_work;
    };

    // The service's own, made on first use.
    static ListenerWork &of(SocketsService &service);

    int running() const { return m_running; }
    // Ends once no work is under way (at once when none is).
    QCoro::Task<> finished();

signals:
    void idle();

private:
    explicit ListenerWork(SocketsService &service);

    int m_running = 0;
};

// Stops the service (its socket and listeners go, chat messages not yet stored are
// dropped) and ends once the listener work already under way has ended. Never fails.
QCoro::Task<> stopAndWaitForListeners(SocketsService &service);
