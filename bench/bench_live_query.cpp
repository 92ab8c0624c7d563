// The cost of a live query: a store on a temporary file already holds N chat
// messages in C conversations (200 each, N = 10,000 to 300,000); one new
// message of one conversation is written, and the time runs until the watcher
// of that conversation (its messages with their creators, newest first, a page
// of 50: what a chat screen shows) has delivered it. The reference writes the same
// row and reads the same SELECT on the same file through the sqlite3 C API, both
// prepared once.
// Comparing the sizes shows whether the cost grows with the whole table.

#include "database/app_database.h"
#include "database/chat_message_with_user.h"
#include "database/tables/chat_message_table.h"
#include "database/tables/user_table.h"
#include "models/enums.h"
#include "support/event_wait.h"
#include "support/store_bench.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kPage = 50;
const QDateTime kFirstDate = QDateTime::fromSecsSinceEpoch(1714500000);

QString conversationId(int index)
{
    return QStringLiteral("c%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString userId(int index)
{
    return QStringLiteral("u%1").arg(index, 5, 10, QLatin1Char('0'));
}

// The query of a conversation's screen, with its two "?": the conversation and the page size.
QString roomQuery()
{
    const ChatMessageTable message;
    const UserTable user;
    return QStringLiteral("SELECT ") + message.selectList() + QStringLiteral(", ") + user.selectList()
        + QStringLiteral(" FROM \"chat_message\" INNER JOIN \"user\" ON \"user\".\"id\" = \"chat_message\".\"creator\""
                         " WHERE \"chat_message\".\"conversation\" = ?"
                         " ORDER BY \"chat_message\".\"date\" DESC, \"chat_message\".\"id\" DESC LIMIT ?");
}

// Runs the event loop until the task ends; throws what it threw, or on a time-out.
template<class T>
void wait(QCoro::Task<T> task)
{
    benchwait::finish(std::move(task));
}

ChatMessageCompanion message(qint64 index, const QString &conversation, const QString &creator)
{
    ChatMessageCompanion row;
    row.id = QStringLiteral("m%1").arg(index, 8, 10, QLatin1Char('0'));
    row.status = ChatMessageStatus::delivered;
    row.content = QStringLiteral("Are you still up for ranked tonight? I can host from 21:00 (%1).").arg(index);
    row.conversation = conversation;
    row.creator = creator;
    row.date = kFirstDate.addSecs(index);
    row.updatedAt = std::optional<QDateTime>();
    row.type = ChatMessageType::user;
    row.sendState = SendState::confirmed;
    return row;
}

// One filled store per size, kept for the whole run: filling 100,000 rows takes seconds.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int messages = 0;
    int conversations = 0;

    QString path() const { return dir.filePath(QLatin1String(AppDatabase::kFileName)); }
    // Two users per conversation, who take turns.
    QString creatorOf(qint64 index, int conversation) const { return userId(conversation * 2 + int(index % 2)); }
};

Store &store(int messages, int conversations)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Store>> stores;
    auto &slot = stores[{messages, conversations}];
    if (slot)
        return *slot;
    slot = std::make_unique<Store>();
    Store &s = *slot;
    s.messages = messages;
    s.conversations = conversations;
    s.db = std::make_unique<AppDatabase>(DatabaseServer::start(s.path()));
    const QStringList tables{QLatin1String(UserTable::kName), QLatin1String(ChatMessageTable::kName)};
    auto fill = [messages, conversations](StoreSession &session) {
        for (int u = 0; u < conversations * 2; ++u) {
            UserCompanion user;
            user.id = userId(u);
            user.name = QStringLiteral("Player ") + QString::number(u);
            user.username = QStringLiteral("player_") + QString::number(u);
            user.thumb = QStringLiteral("https://img.example/t/") + userId(u);
            user.image = QStringLiteral("https://img.example/i/") + userId(u);
            user.subscriptionStatus = SubscriptionStatus::free;
            session.insert(user);
        }
        for (qint64 i = 0; i < messages; ++i) {
            const int c = int(i % conversations);
            session.insert(message(i, conversationId(c), userId(c * 2 + int(i % 2))));
        }
    };
    wait(s.db->transaction(tables, std::move(fill)));
    return s;
}

void watchRun(benchmark::State &state)
{
    Store &s = store(int(state.range(0)), int(state.range(1)));
    const int watched = s.conversations / 2;
    const QString conversation = conversationId(watched);
    const QString sql = roomQuery();

    struct Seen {
        QString newestId;
        int rows = 0;
        bool failed = false;
    };
    auto seen = std::make_shared<Seen>();
    std::function<QList<ChatMessageWithUser>(StoreSession &)> query = [sql, conversation](StoreSession &session) {
        const ChatMessageTable message;
        const UserTable user;
        QList<ChatMessageWithUser> rows;
        for (const SqlRow &row : session.select(sql, {SqlValue(conversation), SqlValue(qint64(kPage))}))
            rows.append(
                ChatMessageWithUser{message.map(row, message.aliasedName()), user.map(row, user.aliasedName())});
        return rows;
    };
    LiveQuery live = s.db->watch<QList<ChatMessageWithUser>>(
        {QLatin1String(ChatMessageTable::kName), QLatin1String(UserTable::kName)}, query,
        [seen](QList<ChatMessageWithUser> rows) {
            seen->newestId = rows.isEmpty() ? QString() : rows.first().message.id;
            seen->rows = int(rows.size());
        },
        [seen](std::exception_ptr) { seen->failed = true; });

    auto until = [&seen](auto done) {
        benchwait::until([&seen, &done] { return done() || seen->failed; }, 30000);
        return done() && !seen->failed;
    };
    if (!until([&seen] { return !seen->newestId.isEmpty(); }) || seen->rows != kPage) {
        state.SkipWithError("the live query delivered no first page");
        return;
    }
    const QString previousNewest = seen->newestId;
    const QStringList messageTable{QLatin1String(ChatMessageTable::kName)};
    // New messages are newer than every stored one, and each is removed again
    // untimed, so the table keeps its size however many iterations run.
    qint64 next = s.messages + 1000000;
    for (auto _ : state) {
        const qint64 index = next++;
        const ChatMessageCompanion added = message(index, conversation, s.creatorOf(index, watched));
        const QString id = added.id.value();
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<qint64> write = s.db->insertOrUpdate(added);
        const bool delivered = until([&seen, &id] { return seen->newestId == id; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!delivered) {
            state.SkipWithError("the new message was not delivered");
            break;
        }
        wait(std::move(write));
        auto remove = [id](StoreSession &session) {
            session.deleteWhere(ChatMessageTable(), QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        };
        wait(s.db->write(messageTable, std::move(remove)));
        if (!until([&seen, &previousNewest] { return seen->newestId == previousNewest; })) {
            state.SkipWithError("the removal was not delivered");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["table_rows"] = s.messages;
}

// SQLite's plan for the query, "SCAN ..." or "SEARCH ... USING INDEX ...", shown next to the figures.
QString queryPlan(sqlite3 *connection, const QByteArray &sql)
{
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt *statement = nullptr;
    QStringList steps;
    if (sqlite3_prepare_v2(connection, explain.constData(), int(explain.size()), &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
    }
    sqlite3_finalize(statement);
    return steps.join(QStringLiteral("; "));
}

// The least a new message costs on its way to the screen's query: the row written (one
// INSERT, committed, so synced as the store's commit is) and the same SELECT read, through
// the sqlite3 C API on a connection of its own, both statements prepared once. The row is
// removed again untimed.
void referenceRun(benchmark::State &state)
{
    Store &s = store(int(state.range(0)), int(state.range(1)));
    const int watched = s.conversations / 2;
    const QByteArray conversation = conversationId(watched).toUtf8();
    sqlite3 *connection = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *remove = nullptr;
    auto close = [&] {
        sqlite3_finalize(select);
        sqlite3_finalize(insert);
        sqlite3_finalize(remove);
        sqlite3_close(connection);
    };
    const QByteArray sql = roomQuery().toUtf8();
    const char *insertSql
        = "INSERT INTO \"chat_message\" (\"id\", \"status\", \"content\", \"conversation\", \"creator\", \"date\","
          " \"updated_at\", \"parent_message\", \"type\", \"send_state\") VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, 2)";
    const char *removeSql = "DELETE FROM \"chat_message\" WHERE \"id\" = ?";
    if (sqlite3_open(s.path().toUtf8().constData(), &connection) != SQLITE_OK
        || sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &select, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(connection, insertSql, -1, &insert, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(connection, removeSql, -1, &remove, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(connection));
        close();
        return;
    }
    state.SetLabel(queryPlan(connection, sql).toStdString());
    qint64 next = s.messages + 2000000;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 index = next++;
        const ChatMessageCompanion added = message(index, conversationId(watched), s.creatorOf(index, watched));
        const QByteArray id = added.id.value().toUtf8();
        const QByteArray content = added.content.value().toUtf8();
        const QByteArray creator = added.creator.value().toUtf8();
        state.ResumeTiming();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, int(enumIndex(ChatMessageStatus::delivered)));
        sqlite3_bind_text(insert, 3, content.constData(), int(content.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, conversation.constData(), int(conversation.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, creator.constData(), int(creator.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 6, added.date.value().toSecsSinceEpoch());
        sqlite3_bind_int(insert, 7, int(enumIndex(ChatMessageType::user)));
        const bool written = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        sqlite3_bind_text(select, 1, conversation.constData(), int(conversation.size()), SQLITE_STATIC);
        sqlite3_bind_int(select, 2, kPage);
        const int rows = benchstore::readEveryValue(select);
        state.PauseTiming();
        sqlite3_bind_text(remove, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        const bool removed = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_reset(remove);
        state.ResumeTiming();
        if (!written || !removed) {
            state.SkipWithError(sqlite3_errmsg(connection));
            break;
        }
        if (rows != kPage) {
            state.SkipWithError("the SELECT did not return a page");
            break;
        }
    }
    close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["table_rows"] = s.messages;
}

void reference(benchmark::State &state)
{
    benchwait::guarded(state, referenceRun);
}

void watch(benchmark::State &state)
{
    benchwait::guarded(state, watchRun);
}

} // namespace

BENCHMARK(reference)
    ->Name("live_query/reference")
    ->Apply(benchstore::storeSizes)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(watch)
    ->Name("live_query/watch")
    ->Apply(benchstore::storeSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
