#include "platform/cached_secure_storage.h"

CachedSecureStorage::CachedSecureStorage(std::shared_ptr<SecureStorage> store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::optional<QString>> CachedSecureStorage::read(QString key)
{
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        co_return *known;
    const std::uint64_t epoch = m_epoch;
    const std::shared_ptr<SecureStorage> store = m_store;
    ++m_storeReads;
    auto pending = store->read(key);
    std::optional<QString> value = co_await std::move(pending);
    if (epoch == m_epoch)
        m_known.insert(key, value);
    else if (const auto newer = m_known.constFind(key); newer != m_known.constEnd())
        co_return *newer;
    co_return value;
}

QCoro::Task<> CachedSecureStorage::write(QString key, QString value)
{
    const std::shared_ptr<SecureStorage> store = m_store;
    ++m_epoch;
    m_known.remove(key);
    auto pending = store->write(key, value);
    co_await std::move(pending);
    ++m_epoch;
    m_known.insert(key, value);
}

QCoro::Task<> CachedSecureStorage::deleteKey(QString key)
{
    const std::shared_ptr<SecureStorage> store = m_store;
    ++m_epoch;
    m_known.remove(key);
    auto pending = store->deleteKey(key);
    co_await std::move(pending);
    ++m_epoch;
    m_known.insert(key, std::nullopt);
}

QCoro::Task<> CachedSecureStorage::deleteAll()
{
    const std::shared_ptr<SecureStorage> store = m_store;
    ++m_epoch;
    m_known.clear();
    auto pending = store->deleteAll();
    co_await std::move(pending);
    ++m_epoch;
    // The store clears the client's keys and whatever it wrote; a key read from
    // it but never written here may survive, so only the client's own keys are
    // known to be empty now.
    for (const QString &key : securekeys::all())
        m_known.insert(key, std::nullopt);
}
