/*
 * Gives a test scripted HTTP replies, seeded credentials and a controllable time, all held by one
 * Fixture. A test starts the server, then calls reset(), which reads the server's URL into the app
 * configuration, so start() has to come first. route() fills a table that the router consults on
 * each request, environment() hands the shared storage and clock to the code being tested, and
 * await() waits for its coroutines. The free functions build JSON bodies for those replies and
 * rows for the store.
 */
#pragma once

// Shared by the repository tests: a store on a temporary file, the in-process fake
// backend answering by path, an in-memory secure store and a clock the test moves.

#include "database/store_test_util.h"
#include "platform/app_config.h"
#include "repositories/repository_environment.h"
#include "services/service_test_kit.h"
#include "support/await_task.h"
#include "support/fake_rest_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace repotest {

// Both the userId that reset() stores and the user in notificationJson(), so built notifications
// belong to the signed-in user.
inline const QString self = QStringLiteral("me");

class Fixture
{
public:
    Fixture()
        : storage(std::make_shared<kit::MemorySecureStore>())
    {
    }

    bool start() { return server.start(); }

    void installRouter()
    {
        // The table is read when a request arrives, so routes added after installation work too.
        // The lambda holds this, so the fixture must stay at the same address while the server can
        // call it.
        server.setRouter([this](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
            const auto it = routes.constFind(key);
            if (it == routes.cend())
                return std::nullopt;
            return *it;
        });
    }

    // Clears routes and reseeds credentials, but leaves the store alone: rows written earlier stay
    // until a test removes them or builds a new Fixture.
    void reset()
    {
        routes.clear();
        server.clear();
        installRouter();
        // Assigning the whole map also drops keys that an earlier test added.
        storage->values = {{QStringLiteral("token"), kit::storedToken}, {QStringLiteral("userId"), self}};
        AppConfig::setValues({{QStringLiteral("API_URL"), server.url(QStringLiteral("/api"))}});
        // Cuts the milliseconds: 12:00:00.734 becomes 12:00:00.000.
        now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    }

    RepositoryEnvironment environment()
    {
        // The clock reads now at each call, so changing the field later moves time for existing
        // environments, which must not outlive the fixture.
        return {storage, [this] { return now; }};
    }

    // Answers METHOD /api<path> with this reply until told otherwise.
    void route(const char *method, const QString &path, const ScriptedReply &reply)
    {
        // Inserting under an existing key replaces the earlier reply. GET with "/games" is stored
        // as "GET /api/games".
        routes.insert(QLatin1String(method) + QStringLiteral(" /api") + path, reply);
    }
    void route(const char *method, const QString &path, const QJsonValue &json)
    {
        route(method, path, ScriptedReply::json(json));
    }

    // Counts by path alone, so a GET and a POST to the same path give 2.
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            if (request.path == QStringLiteral("/api") + path)
                ++count;
        return count;
    }

    AppDatabase &db() { return store.db(); }

    template<class T>
    T await(QCoro::Task<T> task)
    {
        return storetest::wait(std::move(task));
    }

    FakeRestServer server;
    std::shared_ptr<kit::MemorySecureStore> storage;
    storetest::TempStore store;
    QDateTime now;
    QHash<QString, ScriptedReply> routes;
};

inline QString iso(const QDateTime &time)
{
    // Converting to UTC first makes 14:00 at +02:00 come out as 12:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

inline QJsonObject userJson(const QString &id, const QString &name = {})
{
    return {{"_id", id},
            {"name", name.isEmpty() ? QStringLiteral("Name ") + id : name},
            {"username", "user_" + id},
            {"thumb", "t.jpg"},
            {"image", "i.jpg"},
            {"connection", 0},
            {"subscription_status", 0}};
}

inline QJsonObject gameJson(const QString &id, int apiId)
{
    return {{"_id", id},          {"name", "Game " + id},      {"slug", "game-" + id},
            {"gameId", apiId},    {"background", "bg.jpg"},    {"screenshots", QJsonArray{"s.jpg"}},
            {"description", "d"}, {"platforms", QJsonArray{4}}};
}

// The owner is not added to joined, and date also serves as createdAt.
inline QJsonObject matchJson(const QString &id, const QString &owner, const QString &game, const QDateTime &date,
                             const QStringList &joined = {})
{
    return {{"_id", id},
            {"game", game},
            {"platform", 4},
            {"date", iso(date)},
            {"user", owner},
            {"inviteds", QJsonArray{}},
            {"title", "Title " + id},
            {"description", "d"},
            {"duration", 60},
            {"joined", QJsonArray::fromStringList(joined)},
            {"private", false},
            {"tournament", QJsonValue()},
            {"status", 0},
            {"createdAt", iso(date)},
            {"lanEnabled", false},
            {"blockedUsers", QJsonArray{}}};
}

inline QJsonObject friendshipJson(const QString &id, const QString &user1, const QString &user2,
                                  const QDateTime &createdAt)
{
    return {{"createdAt", iso(createdAt)}, {"_id", id}, {"user1", user1}, {"user2", user2}, {"status", 0}};
}

inline QJsonObject notificationJson(const QString &id, const QDateTime &date, const QString &sender = {}, int type = 0)
{
    // An empty sender becomes JSON null, not an empty string.
    return {
        {"_id", id},          {"user", self},          {"type", type},
        {"title", "T " + id}, {"thumb", QJsonValue()}, {"sender", sender.isEmpty() ? QJsonValue() : QJsonValue(sender)},
        {"path", "/p"},       {"read", false},         {"date", iso(date)}};
}

inline QJsonObject messageJson(const QString &id, const QString &conversation, const QString &creator,
                               const QDateTime &date, int type = 0)
{
    // The key here is "id", while the other builders use "_id".
    return {{"id", id},
            {"status", 0},
            {"content", "text " + id},
            {"type", type},
            {"conversation", conversation},
            {"creator", creator},
            {"date", iso(date)}};
}

// A stored user row written `age` seconds before the fixture's now.
inline UserCompanion storedUser(const QString &id, const QDateTime &lastUpdated, const QString &name = {})
{
    UserCompanion user = storetest::userCompanion(id);
    if (!name.isEmpty())
        user.name = name;
    // Taken as an absolute time; for a row 60 seconds old, pass now.addSecs(-60).
    user.lastUpdated = lastUpdated;
    return user;
}

} // namespace repotest
