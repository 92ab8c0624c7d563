#include "database/app_database.h"

#include "database/store_error.h"
#include "platform/app_log.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QStandardPaths>

namespace {

// The name under which the process's database server is found.
const QString kSharedName = QStringLiteral("tervalin-store:tervalin");

} // namespace

namespace {

thread_local std::unique_ptr<AppDatabase> t_database;
thread_local bool t_creating = false;

// The application's own thread lets go of its instance while the application still
// runs its events, so that the database thread finishes its queue before the process ends.
void releaseMainThreadInstance()
{
    t_database.reset();
}

} // namespace

AppDatabase &AppDatabase::instance()
{
    std::unique_ptr<AppDatabase> &database = t_database;
    bool &creating = t_creating;
    if (database)
        return *database;
    if (creating)
        throw StoreStateError(QStringLiteral("AppDatabase is already being initialized"));
    creating = true;
    try {
        database = std::make_unique<AppDatabase>(openConnection());
    } catch (...) {
        creating = false;
        throw;
    }
    creating = false;
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread())
        qAddPostRoutine(releaseMainThreadInstance);
    return *database;
}

std::shared_ptr<DatabaseServer> AppDatabase::openConnection()
{
    appLog().debug(QStringLiteral("AppDatabase: database connected"));
    return DatabaseServer::connect(kSharedName, defaultFilePath());
}

QString AppDatabase::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !makePrivateFolder(folder)) {
        appLog().error(QStringLiteral("AppDatabase: no application-support folder: ") + folder);
        return {};
    }
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    // Made 0600 before SQLite opens it: its journal files take the store's permissions.
    if (!makePrivateFile(path))
        appLog().warning(QStringLiteral("AppDatabase: cannot make the store private: ") + path);
    return path;
}

AppDatabase::AppDatabase(std::shared_ptr<DatabaseServer> server)
    : m_server(std::move(server))
    , m_mailbox(new QObject, [](QObject *mailbox) {
        // Later, so that results already queued to it are delivered first; at once when
        // its thread has ended and will process no more events.
        QThread *thread = mailbox->thread();
        if (thread == QThread::currentThread() && thread->isFinished())
            delete mailbox;
        else
            mailbox->deleteLater();
    })
{
    if (!m_server)
        throw StoreStateError(QStringLiteral("AppDatabase: no database server"));
}

AppDatabase::~AppDatabase() = default;

const UserTable &AppDatabase::user() const
{
    return *static_cast<const UserTable *>(schema::allTables().at(0));
}

const FriendshipTable &AppDatabase::friendship() const
{
    return *static_cast<const FriendshipTable *>(schema::allTables().at(1));
}

const GameTable &AppDatabase::game() const
{
    return *static_cast<const GameTable *>(schema::allTables().at(2));
}

const MatchTable &AppDatabase::match() const
{
    return *static_cast<const MatchTable *>(schema::allTables().at(3));
}

const ConversationTable &AppDatabase::conversation() const
{
    return *static_cast<const ConversationTable *>(schema::allTables().at(4));
}

const ChatMessageTable &AppDatabase::chatMessage() const
{
    return *static_cast<const ChatMessageTable *>(schema::allTables().at(5));
}

const AttachmentTable &AppDatabase::attachment() const
{
    return *static_cast<const AttachmentTable *>(schema::allTables().at(6));
}

const NotificationTable &AppDatabase::notification() const
{
    return *static_cast<const NotificationTable *>(schema::allTables().at(7));
}

const NotificationsConfigTable &AppDatabase::notificationsConfig() const
{
    return *static_cast<const NotificationsConfigTable *>(schema::allTables().at(8));
}

void AppDatabase::notifyChanged(const QStringList &tables)
{
    m_server->markDirty(toSet(tables));
}
