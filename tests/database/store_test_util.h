/*
 * Lets a plain test function drive asynchronous store calls as if they were blocking. wait starts
 * settle on the task, pumps the event loop until settle reports through an Outcome, then returns
 * the value or throws. TempStore ties a folder, a path and a lazily opened database into one
 * lifetime, and the builders derive a record's text from its id so that tests can predict stored
 * rows.
 */
#pragma once

// Shared by the store's tests: a fresh file per test and small builders of records.

#include "database/app_database.h"
#include "database/sqlite/sqlite_connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace storetest {

template<class T>
struct Outcome {
    // optional<void> is not a legal type, so a void task stores a monostate instead.
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template<class T>
QCoro::Task<> settle(QCoro::Task<T> &task, Outcome<T> &outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value.emplace();
        } else {
            outcome.value.emplace(co_await task);
        }
    } catch (...) {
        // Kept for wait to rethrow in the caller's frame, outside this coroutine.
        outcome.error = std::current_exception();
    }
    outcome.done = true;
}

// Runs the event loop until the task ends and hands back its value or rethrows its
// error (QCoro::waitFor never returns from a task that throws).
template<class T>
T wait(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    QCoro::Task<> runner = settle(task, outcome);
    // In milliseconds; a task that hangs fails its test instead of blocking the run.
    QDeadlineTimer deadline(20000);
    while (!outcome.done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (!outcome.done)
        throw std::runtime_error("the task did not finish in 20 s");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // Moved out, so results that cannot be copied work too; a void task just ends here.
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// An unreadable file gives an empty array, which cannot be mistaken for the 32-byte digest of an
// empty file.
inline QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A database on a new file in a temporary folder, opened by a server of its own.
class TempStore
{
public:
    TempStore()
        : m_path(m_dir.filePath(QStringLiteral("tervalin.sqlite")))
    {
    }

    QString path() const { return m_path; }

    // Opened on first use, and again on the same file after close(), which leaves earlier
    // references dangling.
    AppDatabase &db()
    {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(DatabaseServer::start(m_path));
        return *m_db;
    }

    // Ends the server: every queued job has run and the file is closed.
    void close() { m_db.reset(); }

private:
    // Order matters: the path is built from the folder, and in reverse the database goes before
    // the folder is removed.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AppDatabase> m_db;
};

inline QDateTime at(const char *localIso)
{
    // A text without a zone, as used below, is read as local time.
    return QDateTime::fromString(QString::fromLatin1(localIso), Qt::ISODate);
}

inline UserCompanion userCompanion(const QString &id)
{
    UserCompanion user;
    user.id = id;
    user.name = QStringLiteral("Name ") + id;
    user.username = QStringLiteral("user_") + id;
    user.thumb = QStringLiteral("https://img/t/") + id;
    user.image = QStringLiteral("https://img/i/") + id;
    user.subscriptionStatus = SubscriptionStatus::free;
    return user;
}

inline MatchCompanion matchCompanion(const QString &id)
{
    MatchCompanion match;
    match.id = id;
    match.game = QStringLiteral("g1");
    match.title = QStringLiteral("Title ") + id;
    match.platform = PlatformId::xboxSeries;
    match.date = at("2024-05-01T18:30:00");
    match.user = QStringLiteral("u1");
    match.description = QStringLiteral("desc");
    match.duration = qint64(90);
    match.isPrivate = false;
    match.tournament = std::optional<QString>();
    match.status = MatchStatus::waiting;
    match.joined = QStringList{QStringLiteral("u1")};
    match.inviteds = QStringList();
    match.blockedUsers = QStringList();
    match.createdAt = at("2024-04-01T10:00:00");
    return match;
}

inline ChatMessageCompanion messageCompanion(const QString &id, const QString &conversation)
{
    ChatMessageCompanion message;
    message.id = id;
    message.status = ChatMessageStatus::sent;
    message.content = QStringLiteral("hello ") + id;
    message.conversation = conversation;
    message.creator = QStringLiteral("u1");
    // The same moment for every message built here: sorting by date alone cannot tell two of them
    // apart.
    message.date = at("2024-05-01T18:30:00");
    message.type = ChatMessageType::user;
    return message;
}

} // namespace storetest
