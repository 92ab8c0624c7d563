/*
 * Holds one user's id, credential storage and registry of holders, and looks up the name and token
 * on each call instead of keeping copies.
 */
#include "blocs/session/session.h"

#include "blocs/profile/user_profile_bloc.h"

Session::Session(QString userId, std::shared_ptr<SecureStorage> storage, const Holders &holders, QObject *parent)
    : QObject(parent)
    , m_userId(std::move(userId))
    , m_storage(std::move(storage))
    , m_holders(std::make_shared<ServiceLocator>())
{
    if (holders)
        holders(m_holders);
}

Session::~Session() = default;

QString Session::userName() const
{
    // madeHolder, so that asking for the name does not create the profile holder.
    const std::shared_ptr<UserProfileBloc> profile = madeHolder<UserProfileBloc>();
    return profile && profile->state().loaded ? profile->state().name : QString();
}

QCoro::Task<std::optional<QString>> Session::token() const
{
    // The local copy keeps the storage alive through the read if the session goes meanwhile.
    const std::shared_ptr<SecureStorage> storage = m_storage;
    if (!storage)
        co_return std::nullopt;
    co_return co_await storage->read(QString::fromLatin1(securekeys::token));
}
