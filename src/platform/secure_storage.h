#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

class SecureStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keys the client keeps in secure storage.
namespace securekeys {
inline constexpr auto token = "token";
inline constexpr auto userId = "userId";
inline constexpr auto username = "username";
inline constexpr auto lastSyncDate = "lastSyncDate";

// Every key above: what deleteAll clears even when this process never wrote it.
QStringList all();
} // namespace securekeys

// Text values under text keys, kept away from plain files. Every operation is
// asynchronous; failures are SecureStorageError. Callers keep the storage alive
// (through the shared pointer) while their tasks run.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    // The value, or none when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting a key that holds nothing is not an error.
    virtual QCoro::Task<> deleteKey(QString key) = 0;
    virtual QCoro::Task<> deleteAll() = 0;
};

// The storage registered in serviceLocator(); fails with ServiceLocatorError
// when none is registered.
std::shared_ptr<SecureStorage> secureStorage();
