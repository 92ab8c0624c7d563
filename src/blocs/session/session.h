#pragma once

#include "platform/secure_storage.h"
#include "platform/service_locator.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// One signed-in period: the signed-in user and the state holders that serve that user.
// The holders are made at their first use and die with the session, so a new user
// starts from holders that never saw the last one; nothing resets them by hand.
class Session : public QObject
{
    Q_OBJECT

public:
    // Registers, each made at its first use, the holders a session owns. A factory that
    // needs another holder keeps the registry weakly: a holder may outlive its session.
    using Holders = std::function<void(const std::shared_ptr<ServiceLocator> &holders)>;

    Session(QString userId, std::shared_ptr<SecureStorage> storage, const Holders &holders, QObject *parent = nullptr);
    ~Session() override;

    // The signed-in user's id ("_id"); empty when the stored credentials held none.
    const QString &userId() const { return m_userId; }
    // The user's name as the profile gives it; empty until the profile has come.
    QString userName() const;
    // The bearer token, read where the sign-in stored it.
    QCoro::Task<std::optional<QString>> token() const;

    // The session's own holders; the process-wide locator reaches them through it.
    std::shared_ptr<ServiceLocator> holders() const { return m_holders; }

    template<typename T>
    std::shared_ptr<T> holder()
    {
        return m_holders->findShared<T>();
    }

    // The holder if it was made, without making it.
    template<typename T>
    std::shared_ptr<T> madeHolder() const
    {
        return m_holders->madeShared<T>();
    }

private:
    QString m_userId;
    std::shared_ptr<SecureStorage> m_storage;
    std::shared_ptr<ServiceLocator> m_holders;
};
