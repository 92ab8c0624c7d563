#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The secure store as the REST layer sees it: text values by key.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<> write(const QString &key, const QString &value) = 0;
};
