#pragma once

#include "models/user_profile.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// The home page's load ran out of time; the load itself goes on.
class HomeLoadTimeout : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The home page's running or finished session load, limited to 15 s: the load races
// a timer, and whichever ends first decides. A load that loses the race keeps running
// (its events still reach the state holders) but changes nothing here.
class HomeLoad : public QObject
{
    Q_OBJECT

public:
    enum class Status { loading, loaded, failed };
    using Load = std::function<QCoro::Task<std::optional<UserProfile>>()>;
    // Ends after the given time; tests hand in one they end by hand.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds limit{15000};

    // Starts the first load at once. Without a sleep the limit is a real timer.
    explicit HomeLoad(Load load, Sleep sleep = {}, QObject *parent = nullptr);
    ~HomeLoad() override;

    Status status() const { return m_status; }
    // The loaded profile; none while loading, after a failure, or when the load gave none.
    const std::optional<UserProfile> &profile() const { return m_profile; }
    std::exception_ptr error() const { return m_error; }
    bool timedOut() const;

    // A new load in place of the current one, awaited; its failure is swallowed.
    QCoro::Task<> reload();
    // Pull-to-refresh: beforeReload first (the page resets the games list), then reload.
    QCoro::Task<> refresh(std::function<void()> beforeReload);

signals:
    void changed();

private:
    void start();
    QCoro::Task<> runLoad(quint64 attempt);
    QCoro::Task<> runTimer(quint64 attempt);
    void settle(quint64 attempt, Status status, std::optional<UserProfile> profile, std::exception_ptr error);

    Load m_load;
    Sleep m_sleep;
    quint64 m_attempt = 0;
    Status m_status = Status::loading;
    std::optional<UserProfile> m_profile;
    std::exception_ptr m_error;
};
