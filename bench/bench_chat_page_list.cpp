// The conversation list under a burst: 500 one-to-one conversations in the store, the real
// client connected to the test backend, and a burst of 1,000 "chat:message" events over them
// (its burst control), all stored by the listeners while UserChatsBloc watches the store. Once
// with the chat page's conversation list shown (the figure) and once with it closed (the
// reference: the watch alone, as the side bar's count keeps it), each until every message is
// stored and the holder's list shows a message of the burst in every conversation. The time is the run's;
// the counters are the longest gap of a 5 ms heartbeat on the UI thread (the longest stall a
// user would feel) and, with the list shown, the rows it repainted.

#include "realtime_bench.h"

#include "blocs/chat/user_chats_bloc.h"
#include "screens/chat/conversation_tile.h"
#include "screens/chat/conversation_list.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <QTimer>

using namespace benchrt;

namespace {

constexpr int kConversations = 500;
constexpr int kBurst = 1000;
const QDateTime kStart = QDateTime::currentDateTimeUtc().addDays(-1);

// Counts the rows it paints.
class CountingDelegate final : public ConversationTile
{
public:
    using ConversationTile::ConversationTile;
    mutable qint64 painted = 0;

protected:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const ConversationRow &row,
                  const ConversationLayout &layout) const override
    {
        ++painted;
        ConversationTile::paintRow(painter, option, row, layout);
    }
};

class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestGapMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Each conversation a friendship with its peer and one message a minute apart, the newest first.
void storeConversations(Client &c)
{
    auto rows = [](StoreSession &session) {
        for (int i = 0; i < kConversations; ++i) {
            FriendshipCompanion friendship;
            friendship.id = conversationId(i);
            friendship.user = peerId(i);
            friendship.status = FriendshipStatus::alive;
            friendship.createdAt = kStart;
            friendship.lastUpdated = QDateTime::currentDateTime().addDays(1);
            session.insert(friendship);
            ChatMessageCompanion message;
            message.id = QStringLiteral("first-%1").arg(i);
            message.status = ChatMessageStatus::read;
            message.content = QStringLiteral("hello %1").arg(i);
            message.conversation = conversationId(i);
            message.creator = peerId(i);
            message.date = kStart.addSecs(-60 * i);
            message.type = ChatMessageType::user;
            message.sendState = SendState::confirmed;
            session.insert(message);
        }
    };
    wait(AppDatabase::instance().transaction(
        {QLatin1String(FriendshipTable::kName), QLatin1String(ChatMessageTable::kName)}, std::move(rows)));
    (void)c;
}

void burstRun(benchmark::State &state, bool listShown)
{
    Client *c = clientOrSkip(state, kConversations);
    if (!c)
        return;
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->resetBackend();
        c->resetStore();
        storeConversations(*c);
        UserChatsBloc bloc;
        bloc.add(UserChatsWatchEvent{});
        std::unique_ptr<ConversationList> list;
        CountingDelegate *delegate = nullptr;
        if (listShown) {
            list = std::make_unique<ConversationList>();
            delegate = new CountingDelegate(&list->model(), {}, list.get());
            list->setRowDelegate(delegate);
            list->resize(320, 700);
            list->show();
            QObject::connect(&bloc, &BlocBase::stateChanged, list.get(),
                             [&bloc, raw = list.get()] { raw->setChats(bloc.state().chats); });
        }
        if (!until([&] { return bloc.state().chats.size() == kConversations; }, 30000)) {
            state.SkipWithError("the conversations did not show");
            break;
        }
        until([] { return false; }, 200);
        if (delegate)
            delegate->painted = 0;
        const QString prefix = QStringLiteral("chatlist%1").arg(round++);
        QJsonArray conversations;
        QJsonArray creators;
        for (int i = 0; i < kConversations; ++i) {
            conversations.append(conversationId(i));
            creators.append(peerId(i));
        }
        const QString burstIds = prefix + u'-';
        state.ResumeTiming();
        auto heartbeat = std::make_unique<Heartbeat>();
        c->backend.control("POST", QStringLiteral("/chat/burst"),
                           {{QStringLiteral("count"), kBurst},
                            {QStringLiteral("conversations"), conversations},
                            {QStringLiteral("creators"), creators},
                            {QStringLiteral("prefix"), prefix},
                            {QStringLiteral("start"), isoDateText(kStart.addSecs(60))}});
        // Done when every conversation's latest message is one of the burst's (each gets two).
        const bool done = until(
            [&] {
                const QList<LocalChatSummary> &chats = bloc.state().chats;
                return chats.size() == kConversations
                    && std::all_of(chats.cbegin(), chats.cend(), [&burstIds](const LocalChatSummary &chat) {
                           return chat.message.id.startsWith(burstIds);
                       });
            },
            benchwait::kTaskTimeoutMs);
        state.PauseTiming();
        state.counters["longest_gap_ms"] = heartbeat->longestGapMs();
        if (delegate)
            state.counters["rows_repainted"] = double(delegate->painted);
        heartbeat.reset();
        list.reset();
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the burst did not reach every conversation of the list in time");
            break;
        }
    }
}

void shown(benchmark::State &state)
{
    benchwait::guarded(state, [](benchmark::State &s) { burstRun(s, true); });
}

void closed(benchmark::State &state)
{
    benchwait::guarded(state, [](benchmark::State &s) { burstRun(s, false); });
}

} // namespace

BENCHMARK(closed)->Name("chat_list_burst/reference")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(shown)->Name("chat_list_burst/list_shown")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
