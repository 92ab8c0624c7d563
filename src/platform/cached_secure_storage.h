#pragma once

#include "platform/secure_storage.h"

#include <QHash>

#include <cstdint>
#include <memory>

// Secure storage that remembers what it read or wrote, in memory, in front of
// a slower store (the desktop keyring answers over D-Bus). The first read of a
// key goes to the store; later reads are answered from memory. Writes and
// deletes go to the store first and then to the copy, so the copy never holds
// a value the store refused. A read that was under way while a write happened
// is not cached: it may carry the older value.
class CachedSecureStorage final : public SecureStorage
{
public:
    explicit CachedSecureStorage(std::shared_ptr<SecureStorage> store);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> deleteKey(QString key) override;
    QCoro::Task<> deleteAll() override;

    // Reads that reached the store, for tests and diagnostics.
    int storeReads() const { return m_storeReads; }

private:
    std::shared_ptr<SecureStorage> m_store;
    // Known keys: a value, or none when the store holds nothing for the key.
    QHash<QString, std::optional<QString>> m_known;
    std::uint64_t m_epoch = 0; // bumped on every change
    int m_storeReads = 0;
};
