#pragma once

#include "platform/memory_secure_storage.h"
#include "platform/secure_storage.h"

#include <QSet>

// Secure storage in the desktop keyring (Secret Service on Linux) through
// QtKeychain. QtKeychain's plaintext fallback is never used: when no keyring
// answers, values are kept in memory for this session only and a warning is
// logged once, so the token is never written to disk in the clear.
class KeychainSecureStorage final : public SecureStorage
{
public:
    static constexpr auto defaultService = "tervalin";

    // service: the keyring's service attribute. deleteAll clears knownKeys plus
    // every key written through this object.
    explicit KeychainSecureStorage(QString service = QString::fromLatin1(defaultService),
                                   QStringList knownKeys = securekeys::all());

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> deleteKey(QString key) override;
    QCoro::Task<> deleteAll() override;

    // True once the keyring was found missing; from then on values live in memory.
    bool usingMemoryFallback() const { return m_fallback; }

private:
    void fallBack(const QString &reason);

    QString m_service;
    QStringList m_knownKeys;
    QSet<QString> m_writtenKeys;
    bool m_fallback = false;
    MemorySecureStorage m_memory;
};
