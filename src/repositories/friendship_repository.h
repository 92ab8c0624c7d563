#pragma once

#include "database/app_database.h"
#include "database/tables/friendship_table.h"
#include "repositories/repository_environment.h"
#include "services/friendship_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

// The signed-in user's friendships, seen from that user's side: the user column holds
// the other party, so a friendship's id is also the id of the one-to-one conversation.
class FriendshipRepository
{
public:
    static constexpr int pageSize = 20;

    // service: null builds one over the environment's store.
    FriendshipRepository(AppDatabase &database, std::shared_ptr<FriendshipService> service,
                         RepositoryEnvironment environment);

    // Asks the backend for the page, stores it, then serves the stored page (newest
    // first, 20 a page, page 1 first). reload changes nothing but the log line.
    QCoro::Task<QList<FriendshipData>> getFriendships(int page, bool reload);
    // The stored friendship with that user while fresh (under an hour), else fetched.
    QCoro::Task<FriendshipData> getFriendshipByUser(QString userId);
    QCoro::Task<FriendshipData> getFriendshipById(QString id);
    // Always asks the backend; the stored rows with these ids, in store order.
    QCoro::Task<QList<FriendshipData>> getFriendshipsByIds(QStringList ids);
    QCoro::Task<qint64> createOrUpdateFriendship(FriendshipCompanion companion);
    QCoro::Task<qint64> deleteAll();

private:
    QCoro::Task<QList<FriendshipData>> fetchPage(int page);
    QCoro::Task<FriendshipData> fetchByUser(QString userId);
    QCoro::Task<QList<FriendshipData>> fetchByIds(QStringList ids);
    // Each friendship a statement of its own, seen from the signed-in user's side.
    QCoro::Task<> store(QList<Friendship> friendships, QDateTime now);
    QCoro::Task<FriendshipData> requireRow(QString id);

    AppDatabase *m_database;
    std::shared_ptr<FriendshipService> m_service;
    RepositoryEnvironment m_environment;
};
