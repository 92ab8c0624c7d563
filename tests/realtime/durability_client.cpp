// A headless client for the crash tests: the real SocketsService, realtime registrars and
// store file (at its default place under XDG_DATA_HOME), driven line by line on stdin and
// reporting on stdout, so that a test can SIGKILL it at any point and start it again.
//
//   durability_client <token> <user id> <username> <peer id> <conversation> [stale]
//
// With "stale" the user rows are stored two hours old, as on a client signed in for a
// while: each message then asks the backend for its creator (which the test backend
// does not serve) before it is stored.
//
// stdin:  "send <id> <content>"  types a message into the conversation (the command)
//         "enter <id> <content>" sends it as the chat's field does on Enter: the typed call,
//                                whose completion lets the text leave the field
//         "rows"                 asks for the stored messages
//         "burst <n>"            n user rows ("burst-<k>") written at once, each its own write
// stdout: "store <path>"         once, the store file
//         "ready"                the service has started (commands run, not dropped) and the
//                                conversation's live query has delivered once
//         "connected"            each connect of the socket
//         "shown <id> <0|1>"     a row appeared in the conversation (1: not confirmed yet)
//         "cleared <id>"         the field let go of the text of an "enter": its row is stored
//         "rows <json array>"    the stored messages, [{"id","content","pending"}], by date
//                                (pending: not confirmed yet)
//         "saved <id>"           the store answered that write of a burst as done
// The configuration comes from TERVALIN_ENV_FILE (API_URL, SOCKETS_URL).
#include "database/app_database.h"
#include "platform/app_config.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "realtime/realtime_registrars.h"
#include "realtime/socket_commands.h"
#include "services/sockets_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QCoro::Task<> storeUsers(QStringList ids, bool stale)
{
    for (const QString &id : ids) {
        UserCompanion user;
        user.id = id;
        user.name = id.toUpper();
        user.username = id;
        user.thumb = QString();
        user.image = QString();
        // Fresh ones are never fetched from the backend while messages are typed.
        user.lastUpdated = QDateTime::currentDateTime().addSecs(stale ? -7200 : 86400);
        user.subscriptionStatus = SubscriptionStatus::free;
        co_await AppDatabase::instance().insertOrUpdate(user);
    }
}

QCoro::Task<> saveBurstUser(QString id)
{
    UserCompanion user;
    user.id = id;
    user.name = id;
    user.username = id;
    user.thumb = QString();
    user.image = QString();
    user.lastUpdated = QDateTime::currentDateTime();
    user.subscriptionStatus = SubscriptionStatus::free;
    co_await AppDatabase::instance().insertOrUpdate(user);
    say(QStringLiteral("saved ") + id);
}

QCoro::Task<> reportRows()
{
    auto job = [](StoreSession &session) {
        return session.selectRows(ChatMessageTable(), QStringLiteral("ORDER BY \"date\", \"id\""), {});
    };
    const QList<ChatMessageData> rows = co_await AppDatabase::instance().read(std::move(job));
    QJsonArray out;
    for (const ChatMessageData &row : rows) {
        out.append(QJsonObject{{QStringLiteral("id"), row.id},
                               {QStringLiteral("content"), row.content},
                               {QStringLiteral("pending"), row.sendState != SendState::confirmed}});
    }
    say(QStringLiteral("rows ") + QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
}

// What the chat's field does on Enter: the text goes once the typed call says it is stored.
QCoro::Task<> enter(std::shared_ptr<SocketsService> service, OutgoingChatMessage message)
{
    co_await sendChatMessage(service.get(), message);
    say(QStringLiteral("cleared ") + message.id);
}

// Users first (a message's creator is looked up), then the watch, then the connection.
// "ready" once both the start and the first delivery are done: a command typed before the
// start would be dropped by it.
struct Readiness {
    bool started = false;
    bool delivered = false;
    bool said = false;
    void check()
    {
        if (started && delivered && !said) {
            said = true;
            say(QStringLiteral("ready"));
        }
    }
};

QCoro::Task<> startClient(std::shared_ptr<SocketsService> service, QStringList users, bool staleUsers,
                          QString conversation, StreamListener<QList<ChatMessageWithUser>> listener, WatchStream &watch,
                          Readiness &readiness)
{
    co_await storeUsers(users, staleUsers);
    watch = RepositoryHub::instance().chatRepository().watchRoomMessages(conversation, 100000, listener);
    co_await service->start();
    readiness.started = true;
    readiness.check();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tervalin.debug=false"));
    const QStringList args = app.arguments();
    const bool staleUsers = args.size() == 7 && args.at(6) == QLatin1String("stale");
    if (args.size() != 6 && !staleUsers) {
        std::fputs("usage: durability_client <token> <user id> <username> <peer id> <conversation> [stale]\n", stderr);
        return 2;
    }
    const QString token = args.at(1), me = args.at(2), username = args.at(3), peer = args.at(4),
                  conversation = args.at(5);
    AppConfig::load();

    auto storage = std::make_shared<MemorySecureStorage>();
    storage->setValue(QString::fromLatin1(securekeys::token), token);
    storage->setValue(QString::fromLatin1(securekeys::userId), me);
    storage->setValue(QString::fromLatin1(securekeys::username), username);
    serviceLocator().registerSingleton<SecureStorage>(storage);
    auto service = std::make_shared<SocketsService>(storage);
    serviceLocator().registerSingleton<SocketsService>(service);
    installRealtimeRegistrars(*service);
    service->on(QStringLiteral("connected_socket"), nullptr,
                [](const SocketData &) { say(QStringLiteral("connected")); });

    say(QStringLiteral("store ") + AppDatabase::defaultFilePath());
    QSet<QString> shown;
    Readiness readiness;
    StreamListener<QList<ChatMessageWithUser>> listener{
        [&shown, &readiness](QList<ChatMessageWithUser> rows) {
            for (const ChatMessageWithUser &row : rows) {
                if (shown.contains(row.message.id))
                    continue;
                shown.insert(row.message.id);
                const bool unconfirmed = row.message.sendState != SendState::confirmed;
                say(QStringLiteral("shown %1 %2").arg(row.message.id).arg(unconfirmed ? 1 : 0));
            }
            readiness.delivered = true;
            readiness.check();
        },
        [](std::exception_ptr error) { appLog().error(QStringLiteral("durability_client: watch failed: "), error); }};
    WatchStream watch;
    spawn(startClient(service, {me, peer}, staleUsers, conversation, listener, watch, readiness),
          QStringLiteral("durability_client"));

    QByteArray pendingInput;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pendingInput.append(buffer, n);
        qsizetype end;
        while ((end = pendingInput.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pendingInput.left(end)).split(u' ', Qt::SkipEmptyParts);
            pendingInput.remove(0, end + 1);
            if (words.size() == 3 && words.at(0) == QLatin1String("send")) {
                service->invoke(QStringLiteral("chat:new_message"),
                                QJsonObject{{QStringLiteral("id"), words.at(1)},
                                            {QStringLiteral("conversation"), conversation},
                                            {QStringLiteral("content"), words.at(2)},
                                            {QStringLiteral("type"), 0}});
            } else if (words.size() == 3 && words.at(0) == QLatin1String("enter")) {
                spawn(
                    enter(service, OutgoingChatMessage{words.at(1), conversation, words.at(2), ChatMessageType::user}),
                    QStringLiteral("durability_client"));
            } else if (words.size() == 2 && words.at(0) == QLatin1String("burst")) {
                // Started in one turn, so that the writes queue up behind each other.
                const int count = words.at(1).toInt();
                for (int k = 0; k < count; ++k)
                    spawn(saveBurstUser(QStringLiteral("burst-%1").arg(k)), QStringLiteral("durability_client"));
            } else if (words.size() == 1 && words.at(0) == QLatin1String("rows")) {
                spawn(reportRows(), QStringLiteral("durability_client"));
            } else {
                appLog().error(QStringLiteral("durability_client: unknown command: ") + words.join(u' '));
            }
        }
    });
    const int code = app.exec();
    watch.cancel();
    service->stop();
    return code;
}
