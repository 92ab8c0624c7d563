#pragma once

// The real client of a benchmark run: SocketsService with its store file (under a
// temporary XDG_DATA_HOME) and the realtime registrars, connected to the Node test
// backend, which plays the other users. Desktop notifications are recorded, not shown.

#include "database/app_database.h"
#include "models/iso_date.h"
#include "platform/app_config.h"
#include "platform/memory_secure_storage.h"
#include "platform/service_locator.h"
#include "repositories/repository_hub.h"
#include "services/local_notifications_service.h"
#include "realtime/realtime_registrars.h"
#include "services/sockets_service.h"
#include "support/event_wait.h"
#include "support/recording_local_notifications.h"
#include "support/test_backend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace benchrt {

inline const QString me = QStringLiteral("u-ana");
inline const QString token = QStringLiteral("tok-ana");

inline QString conversationId(int index)
{
    return QStringLiteral("c%1").arg(index, 3, 10, QLatin1Char('0'));
}

inline QString peerId(int index)
{
    return QStringLiteral("u-peer%1").arg(index, 3, 10, QLatin1Char('0'));
}

// Runs the event loop until done() or the timeout; false on timeout.
inline bool until(const std::function<bool()> &done, int timeoutMs = benchwait::kTaskTimeoutMs)
{
    return benchwait::until(done, timeoutMs);
}

// Runs the event loop until the task ends; throws what it threw, or on a time-out (the
// benchmarks run through benchwait::guarded, which makes either a skipped figure).
template<class T>
void wait(QCoro::Task<T> task)
{
    benchwait::finish(std::move(task));
}

template<class Job>
QCoro::Task<> countInto(qint64 &n, Job job)
{
    n = co_await AppDatabase::instance().read(std::move(job));
}

class Client
{
public:
    QTemporaryDir dataHome;
    TestBackend backend;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<RecordingLocalNotifications> desktop = std::make_shared<RecordingLocalNotifications>();
    std::shared_ptr<SocketsService> service;
    int conversations = 0;

    // Throws std::runtime_error when the backend or the connection cannot be had.
    explicit Client(int conversationCount)
        : conversations(conversationCount)
    {
        // Debug lines (every HTTP body among them) would time the terminal, not the client.
        QLoggingCategory::setFilterRules(QStringLiteral("tervalin.debug=false"));
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("TERVALIN_BACKEND_DIR"))
            qputenv("TERVALIN_BACKEND_DIR", TERVALIN_BACKEND_SOURCE_DIR);
        TestBackend::Options options;
        options.tokens = QStringList{token + u'=' + me};
        if (!backend.start(options))
            throw std::runtime_error(backend.errorString().toStdString());
        AppConfig::setValues({{QStringLiteral("API_URL"), backend.url(QString())},
                              {QStringLiteral("SOCKETS_URL"), backend.url(QStringLiteral("/"))}});
        storage->setValue(QString::fromLatin1(securekeys::token), token);
        storage->setValue(QString::fromLatin1(securekeys::userId), me);
        storage->setValue(QString::fromLatin1(securekeys::username), QStringLiteral("ana"));
        serviceLocator().registerSingleton<SecureStorage>(storage);
        serviceLocator().registerSingleton<LocalNotificationsService>(desktop);
        service = std::make_shared<SocketsService>(storage);
        serviceLocator().registerSingleton<SocketsService>(service);
        installRealtimeRegistrars(*service);
        resetBackend();
        wait(service->start());
        if (!until([this] { return service->socket() && service->socket()->isConnected(); }, 20000))
            throw std::runtime_error("the client did not connect to the test backend");
    }

    // The backend's chat side from scratch: ana with one peer in each conversation.
    void resetBackend()
    {
        backend.resetChat();
        QJsonObject members;
        for (int c = 0; c < conversations; ++c)
            members.insert(conversationId(c), QJsonArray{me, peerId(c)});
        backend.setConversations(members);
    }

    // An empty store holding ana and the peers, fresh so no user is fetched.
    void resetStore()
    {
        wait(RepositoryHub::instance().clearAll());
        auto users = [n = conversations](StoreSession &session) {
            for (int u = -1; u < n; ++u) {
                UserCompanion user;
                user.id = u < 0 ? me : peerId(u);
                user.name = user.id.value().toUpper();
                user.username = user.id.value();
                user.thumb = QString();
                user.image = QString();
                user.lastUpdated = QDateTime::currentDateTime().addDays(1);
                user.subscriptionStatus = SubscriptionStatus::free;
                session.insert(user);
            }
        };
        wait(AppDatabase::instance().transaction({QLatin1String(UserTable::kName)}, std::move(users)));
    }

    qint64 storedMessages()
    {
        auto count = [](StoreSession &session) {
            const QList<SqlRow> rows = session.select(QStringLiteral("SELECT COUNT(*) AS n FROM \"chat_message\""), {});
            return rows.isEmpty() ? qint64(0) : rows.first().values().first().integer();
        };
        qint64 n = -1;
        wait(countInto(n, count));
        return n;
    }
};

// One client for the whole run: starting Node and connecting takes a second.
inline Client &client(int conversations)
{
    static std::unique_ptr<Client> only;
    if (!only || only->conversations != conversations) {
        only.reset();
        only = std::make_unique<Client>(conversations);
        // Gone with the application, while its event loop and the store thread still exist.
        qAddPostRoutine([] { only.reset(); });
    }
    return *only;
}

// The run's client, or none with the benchmark marked skipped when it cannot be had.
inline Client *clientOrSkip(benchmark::State &state, int conversations)
{
    try {
        return &client(conversations);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

} // namespace benchrt
