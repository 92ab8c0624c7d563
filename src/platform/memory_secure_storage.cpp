/*
 * Keeps secrets in a hash; the coroutine methods only pass on to the synchronous ones, which alone
 * touch m_values.
 */
#include "platform/memory_secure_storage.h"

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key)
{
    co_return value(key);
}

QCoro::Task<> MemorySecureStorage::write(QString key, QString value)
{
    setValue(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStorage::deleteKey(QString key)
{
    remove(key);
    co_return;
}

QCoro::Task<> MemorySecureStorage::deleteAll()
{
    clear();
    co_return;
}

std::optional<QString> MemorySecureStorage::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    // Missing and empty differ: a key stored with an empty text gives that text, not nullopt.
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void MemorySecureStorage::setValue(const QString &key, const QString &value)
{
    // An existing value for the key is replaced.
    m_values.insert(key, value);
}

void MemorySecureStorage::remove(const QString &key)
{
    m_values.remove(key);
}

void MemorySecureStorage::clear()
{
    m_values.clear();
}
