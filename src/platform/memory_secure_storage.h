#pragma once

#include "platform/secure_storage.h"

#include <QHash>

// Values held in memory for the life of the object: the store of tests, and
// what the keychain storage falls back to when no keyring runs.
class MemorySecureStorage final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> deleteKey(QString key) override;
    QCoro::Task<> deleteAll() override;

    // Synchronous access for the fallback path and for test set-up.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);
    void clear();

private:
    QHash<QString, QString> m_values;
};
