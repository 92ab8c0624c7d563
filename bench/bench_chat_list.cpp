// The chat list's query (the newest row of every conversation with user messages) on
// a store that holds N chat messages in C conversations (200 each: N = 10,000 to
// 300,000), run as the app runs it: a read job of the open store, its rows mapped; and
// at 10,000 and 300,000 messages in 50 conversations each.
// The reference is the raw room query of the same file (a conversation's newest 50
// with their creators) through the sqlite3 C API, prepared once, told to leave the
// store's date index alone: one scan of the table, which is what the list costs at
// the least. A third figure opens the app's store on the existing
// 100,000-message file and answers the first chat-list query; beside it, for scale, the
// raw room query on a connection opened for it.

#include "database/app_database.h"
#include "database/tables/chat_message_table.h"
#include "database/tables/user_table.h"
#include "repositories/latest_user_chats.h"
#include "support/event_wait.h"
#include "support/store_bench.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <sqlite3.h>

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

QString roomQuery()
{
    const ChatMessageTable message;
    const UserTable user;
    return QStringLiteral("SELECT ") + message.selectList() + QStringLiteral(", ") + user.selectList()
        + QStringLiteral(" FROM \"chat_message\" NOT INDEXED INNER JOIN \"user\" ON \"user\".\"id\" = "
                         "\"chat_message\".\"creator\""
                         " WHERE \"chat_message\".\"conversation\" = ?"
                         " ORDER BY \"chat_message\".\"date\" DESC, \"chat_message\".\"id\" DESC LIMIT ?");
}

// Message i goes to conversation i % C, a second after message i - 1: the newest rows
// are spread over the whole table's end, as live traffic leaves them.
ChatMessageCompanion message(qint64 index, int conversations)
{
    const int c = int(index % conversations);
    ChatMessageCompanion row;
    row.id = QStringLiteral("m%1").arg(index, 8, 10, QLatin1Char('0'));
    row.status = ChatMessageStatus::delivered;
    row.content = QStringLiteral("Are you still up for ranked tonight? I can host from 21:00 (%1).").arg(index);
    row.conversation = conversationId(c);
    row.creator = userId(c * 2 + int(index % 2));
    row.date = kFirstDate.addSecs(index);
    row.updatedAt = std::optional<QDateTime>();
    row.type = ChatMessageType::user;
    row.sendState = SendState::confirmed;
    return row;
}

// One filled store per size, open for the whole run: filling 100,000 rows takes seconds.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int messages = 0;
    int conversations = 0;

    QString path() const { return dir.filePath(QLatin1String(AppDatabase::kFileName)); }
};

Store *storeOrSkip(benchmark::State &state)
{
    const int messages = int(state.range(0));
    const int conversations = int(state.range(1));
    static std::map<std::pair<int, int>, std::unique_ptr<Store>> stores;
    auto &slot = stores[{messages, conversations}];
    if (slot)
        return slot.get();
    auto s = std::make_unique<Store>();
    s->messages = messages;
    s->conversations = conversations;
    s->db = std::make_unique<AppDatabase>(DatabaseServer::start(s->path()));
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
        for (qint64 i = 0; i < messages; ++i)
            session.insert(message(i, conversations));
    };
    if (!benchwait::taskOrSkip(state, s->db->transaction(tables, std::move(fill))))
        return nullptr;
    slot = std::move(s);
    return slot.get();
}

// The newest message of the list must be the table's newest: a wrong result is no figure.
bool isWholeList(const QList<ChatMessageData> &rows, const Store &s)
{
    return rows.size() == s.conversations && rows.first().id == message(s.messages - 1, s.conversations).id.value();
}

void query(benchmark::State &state)
{
    Store *s = storeOrSkip(state);
    if (!s)
        return;
    for (auto _ : state) {
        QList<ChatMessageData> rows;
        if (!benchwait::taskOrSkip(state, s->db->read(latestUserChats), rows))
            break;
        if (!isWholeList(rows, *s)) {
            state.SkipWithError("the chat list is not the newest row of every conversation");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["table_rows"] = s->messages;
}

// A store of the app opened on the existing file, and its first chat-list query.
void open(benchmark::State &state)
{
    Store *s = storeOrSkip(state);
    if (!s)
        return;
    for (auto _ : state) {
        auto db = std::make_unique<AppDatabase>(DatabaseServer::start(s->path()));
        QList<ChatMessageData> rows;
        if (!benchwait::taskOrSkip(state, db->read(latestUserChats), rows))
            break;
        state.PauseTiming();
        // Closing waits for the store thread to end, untimed.
        db.reset();
        state.ResumeTiming();
        if (!isWholeList(rows, *s)) {
            state.SkipWithError("the chat list is not the newest row of every conversation");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["table_rows"] = s->messages;
}

// One run of the prepared room query: every value read, as the store reads them.
int runRoomQuery(sqlite3_stmt *statement, const QByteArray &conversation)
{
    sqlite3_bind_text(statement, 1, conversation.constData(), int(conversation.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, 2, kPage);
    return benchstore::readEveryValue(statement);
}

// The raw room query through the sqlite3 C API on the file: opened once (reference), or
// opened for every run (open_room, what a fresh connection costs: its page cache fills
// during its first scan).
void roomQueryRun(benchmark::State &state, bool openEachTime)
{
    Store *s = storeOrSkip(state);
    if (!s)
        return;
    const QByteArray conversation = conversationId(s->conversations / 2).toUtf8();
    const QByteArray path = s->path().toUtf8();
    const QByteArray sql = roomQuery().toUtf8();
    sqlite3 *connection = nullptr;
    sqlite3_stmt *statement = nullptr;
    auto close = [&connection, &statement] {
        sqlite3_finalize(statement);
        sqlite3_close(connection);
        statement = nullptr;
        connection = nullptr;
    };
    auto open = [&state, &connection, &statement, &path, &sql, &close] {
        if (sqlite3_open_v2(path.constData(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(connection));
            close();
            return false;
        }
        return true;
    };
    if (!openEachTime && !open())
        return;
    for (auto _ : state) {
        if (openEachTime && !open())
            break;
        const int rows = runRoomQuery(statement, conversation);
        if (openEachTime)
            close();
        if (rows != kPage) {
            state.SkipWithError("the SELECT did not return a page");
            break;
        }
    }
    close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["table_rows"] = s->messages;
}

void reference(benchmark::State &state)
{
    roomQueryRun(state, false);
}

void openRoom(benchmark::State &state)
{
    roomQueryRun(state, true);
}

} // namespace

BENCHMARK(reference)
    ->Name("chat_list/reference")
    ->Apply(benchstore::storeSizes)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(query)->Name("chat_list/query")->Apply(benchstore::storeSizes)->UseRealTime()->Unit(benchmark::kMicrosecond);
// The same number of conversations over ever more messages: the list grows with the
// conversations, so these two stay close.
BENCHMARK(query)
    ->Name("chat_list/query_50_conversations")
    ->Args({10000, 50})
    ->Args({300000, 50})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(open)->Name("chat_list/open")->Args({100000, 500})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(openRoom)->Name("chat_list/open_room")->Args({100000, 500})->UseRealTime()->Unit(benchmark::kMicrosecond);
