#pragma once

#include "platform/memory_secure_storage.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

// Secure storage over values held in memory whose reads take a while, as the system
// keyring's do (a D-Bus round trip). With no delay it answers at once.
class SlowSecureStorage final : public SecureStorage
{
public:
    explicit SlowSecureStorage(std::shared_ptr<MemorySecureStorage> values)
        : m_values(std::move(values))
    {
    }

    std::chrono::milliseconds readDelay{0};

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const std::shared_ptr<MemorySecureStorage> values = m_values;
        const std::chrono::milliseconds delay = readDelay;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        co_return values->value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        return m_values->write(std::move(key), std::move(value));
    }
    QCoro::Task<> deleteKey(QString key) override { return m_values->deleteKey(std::move(key)); }
    QCoro::Task<> deleteAll() override { return m_values->deleteAll(); }

private:
    std::shared_ptr<MemorySecureStorage> m_values;
};
