// Gets a home ready for the start-up benchmark's signed-in case, as the application
// would leave it: the session in the keyring (the application's own service name) and
// a store file holding MESSAGES chat messages in CONVERSATIONS conversations.
//
//   startup_seed TOKEN USER_ID USERNAME MESSAGES CONVERSATIONS
//
// Runs with the HOME, XDG folders and D-Bus session of the benchmark's signed-in runs.

#include "database/app_database.h"
#include "database/tables/chat_message_table.h"
#include "database/tables/user_table.h"
#include "platform/keychain_secure_storage.h"
#include "platform/secure_storage.h"
#include "platform/spawn.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

struct Seed {
    QString token;
    QString userId;
    QString username;
    int messages = 0;
    int conversations = 0;
};

QString conversationId(int index)
{
    return QStringLiteral("c%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString peerId(int index)
{
    return QStringLiteral("u-peer%1").arg(index, 4, 10, QLatin1Char('0'));
}

// Message i goes to conversation i % C, a minute after message i - 1, written by the
// user or the conversation's peer in turn; every one is older than now.
ChatMessageCompanion message(const Seed &seed, int index)
{
    const int c = index % seed.conversations;
    ChatMessageCompanion row;
    row.id = QStringLiteral("m%1").arg(index, 8, 10, QLatin1Char('0'));
    row.status = ChatMessageStatus::read;
    row.content = QStringLiteral("Are you still up for ranked tonight? I can host from 21:00 (%1).").arg(index);
    row.conversation = conversationId(c);
    row.creator = index % 2 ? seed.userId : peerId(c);
    row.date = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(seed.messages - index));
    row.updatedAt = std::optional<QDateTime>();
    row.type = ChatMessageType::user;
    row.sendState = SendState::confirmed;
    return row;
}

QCoro::Task<> fill(Seed seed)
{
    auto keyring = std::make_shared<KeychainSecureStorage>();
    co_await keyring->write(QString::fromLatin1(securekeys::token), seed.token);
    co_await keyring->write(QString::fromLatin1(securekeys::userId), seed.userId);
    co_await keyring->write(QString::fromLatin1(securekeys::username), seed.username);
    if (keyring->usingMemoryFallback())
        throw SecureStorageError("no keyring in this session");

    const QStringList tables{QLatin1String(UserTable::kName), QLatin1String(ChatMessageTable::kName)};
    auto rows = [seed](StoreSession &session) {
        // Known users, fresh, so that nothing is fetched for them.
        for (int u = -1; u < seed.conversations; ++u) {
            UserCompanion user;
            user.id = u < 0 ? seed.userId : peerId(u);
            user.name = u < 0 ? seed.username : QStringLiteral("Player ") + QString::number(u);
            user.username = u < 0 ? seed.username : QStringLiteral("player_") + QString::number(u);
            user.thumb = QString();
            user.image = QString();
            user.lastUpdated = QDateTime::currentDateTime().addDays(1);
            user.subscriptionStatus = SubscriptionStatus::free;
            session.insert(user);
        }
        for (int i = 0; i < seed.messages; ++i)
            session.insert(message(seed, i));
    };
    co_await AppDatabase::instance().transaction(tables, std::move(rows));
}

QCoro::Task<> run(Seed seed)
{
    try {
        co_await fill(std::move(seed));
        QCoreApplication::exit(0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup_seed: %s\n", e.what());
        QCoreApplication::exit(1);
    } catch (...) {
        std::fprintf(stderr, "startup_seed: failed\n");
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The application's name: the store goes where the application looks for it.
    QCoreApplication::setApplicationName(QStringLiteral("Tervalin"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: startup_seed TOKEN USER_ID USERNAME MESSAGES CONVERSATIONS\n");
        return 2;
    }
    Seed seed{arguments.at(1), arguments.at(2), arguments.at(3), arguments.at(4).toInt(), arguments.at(5).toInt()};
    if (seed.messages < 0 || seed.conversations <= 0) {
        std::fprintf(stderr, "startup_seed: MESSAGES >= 0 and CONVERSATIONS > 0\n");
        return 2;
    }
    spawn(run(std::move(seed)), QStringLiteral("startup_seed"));
    return QCoreApplication::exec();
}
