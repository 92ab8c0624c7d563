// The match chat over the app's store: a conversation of 10 and one of 10,000 stored messages
// (the backend has nothing older, so every page comes from the store, as after a catch-up).
//
// First frame: what the player waits for, from the click that opens the chat to the window
// painted with its messages, in wall time (the store thread's read is part of the wait). The
// window is shown at the app's size beside a side panel; the click makes the one-to-one chat's
// column in it (the partner's header, the messages, the input), as the chat page does, with its
// state holder's fetch and watch, over the first page stored. The
// 10-message conversation is the reference, so the figure is the ratio the chat must keep
// under 1.5. The counters add the resident memory the open conversation added.
//
// Scrolling: the 10,000-message chat scrolled from the newest to the oldest message, a
// viewport's height per frame, the older pages arriving through the state holder as the top
// comes near; beside it a bare QListView of the same 10,000 rows with Qt's default delegate,
// scrolled over the same distance in the same number of frames. The counters give the median
// and 99th percentile frames, their ratios to the bare view, and the older pages asked for
// (each cursor once), and the resident memory with the chat opened fresh and after the scroll
// through its whole history.

#include "blocs/chat/messages_bloc.h"
#include "components/lists/keyed_list_view.h"
#include "database/app_database.h"
#include "platform/app_log.h"
#include "platform/memory_secure_storage.h"
#include "repositories/repository_hub.h"
#include "screens/chat/match_chat_view.h"
#include "screens/chat/message_list.h"
#include "screens/chat/user_chat_column.h"
#include "screens/chat/user_chat_messages.h"
#include "support/event_wait.h"
#include "support/widgets/scroll_frames.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString kMe = QStringLiteral("u0");
const QDateTime kFirst = QDateTime::fromSecsSinceEpoch(1714500000);

QString conversationOf(int size)
{
    return QStringLiteral("match-%1").arg(size);
}

// The one-to-one chats with u1 that the click opens.
QString userConversationOf(int size)
{
    return QStringLiteral("user-%1").arg(size);
}

QString contentOf(int i)
{
    static const QStringList texts{
        QStringLiteral("gg"),
        QStringLiteral("Are you still up for ranked tonight? I can host from 21:00."),
        QStringLiteral("I moved the match to Saturday, the lobby is open for everyone who joined last time, bring "
                       "a headset because the LAN voice is on and we will sort out teams at the start."),
        QStringLiteral("ok, see you there @player_1"),
    };
    return texts[i % texts.size()] + QStringLiteral(" #") + QString::number(i);
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<RepositoryHub> hub;
};

Store *storeOrSkip(benchmark::State &state)
{
    static std::unique_ptr<Store> slot;
    if (slot)
        return slot.get();
    auto s = std::make_unique<Store>();
    s->db
        = std::make_unique<AppDatabase>(DatabaseServer::start(s->dir.filePath(QLatin1String(AppDatabase::kFileName))));
    const QStringList tables{QLatin1String(UserTable::kName), QLatin1String(ChatMessageTable::kName),
                             QLatin1String(ConversationTable::kName)};
    auto fill = [](StoreSession &session) {
        for (int u = 0; u < 3; ++u) {
            UserCompanion user;
            user.id = QStringLiteral("u%1").arg(u);
            user.name = QStringLiteral("Player ") + QString::number(u);
            user.username = QStringLiteral("player_") + QString::number(u);
            user.thumb = QString();
            user.image = QString();
            user.lastUpdated = QDateTime::currentDateTimeUtc().addYears(1);
            user.subscriptionStatus = SubscriptionStatus::free;
            session.insert(user);
        }
        for (int size : {10, 10000}) {
            for (const bool match : {true, false}) {
                const QString id = match ? conversationOf(size) : userConversationOf(size);
                ConversationCompanion conversation;
                conversation.id = id;
                conversation.hasReachedEnd = true;
                session.insert(conversation);
                for (int i = 0; i < size; ++i) {
                    ChatMessageCompanion row;
                    row.id = QStringLiteral("%1-%2").arg(id).arg(i, 6, 10, QLatin1Char('0'));
                    row.status = ChatMessageStatus::read;
                    row.content = contentOf(i);
                    row.conversation = id;
                    row.creator = QStringLiteral("u%1").arg(match ? i / 2 % 3 : i / 2 % 2);
                    row.date = kFirst.addSecs(i * 90);
                    row.updatedAt = std::optional<QDateTime>();
                    row.type = match ? ChatMessageType::match : ChatMessageType::user;
                    row.sendState = SendState::confirmed;
                    session.insert(row);
                }
            }
        }
    };
    if (!benchwait::taskOrSkip(state, s->db->transaction(tables, std::move(fill))))
        return nullptr;
    s->hub = RepositoryHub::create(*s->db, {std::make_shared<MemorySecureStorage>(), {}});
    slot = std::move(s);
    return slot.get();
}

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Opens the conversation of `size` messages once per iteration, by a click in a shown window.
void firstFrame(benchmark::State &state, int size)
{
    Store *s = storeOrSkip(state);
    if (!s)
        return;
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QHBoxLayout(&window);
    auto *side = new QWidget(&window);
    side->setFixedWidth(360);
    auto *sideLayout = new QVBoxLayout(side);
    auto *open = new QPushButton(QStringLiteral("Season marathon"), side);
    sideLayout->addWidget(open);
    sideLayout->addStretch();
    layout->addWidget(side);
    ChatContext context;
    context.makeMessages
        = [s] { return std::make_unique<MessagesBloc>(&s->hub->chatRepository(), &s->hub->conversationRepository()); };
    context.me = [] { return kMe; };
    const ChatUser partner{QStringLiteral("u1"), QStringLiteral("Player 1"), QString(), QStringLiteral("player_1")};
    FriendshipData friendship;
    friendship.id = userConversationOf(size);
    friendship.user = partner.id;
    UserChatColumn *view = nullptr;
    QObject::connect(open, &QPushButton::clicked, &window, [&] {
        view = new UserChatColumn(partner, friendship, context, &window);
        layout->addWidget(view, 1);
        view->show();
    });
    const auto list = [&view] { return view->messageArea()->list(); };
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    qint64 addedKb = 0;
    QElapsedTimer timer;
    double toRows = 0;
    double painting = 0;
    int opened = 0;
    for (auto _ : state) {
        const qint64 before = residentKb();
        timer.start();
        open->click();
        const bool shown = benchwait::until(
            [&] { return view && list()->model().rowCount() > 0 && list()->isVisible(); }, benchwait::kTaskTimeoutMs);
        if (!shown) {
            state.SkipWithError("the conversation never showed its rows");
            break;
        }
        const qint64 rowsAt = timer.nsecsElapsed();
        window.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        toRows += double(rowsAt) / 1e6;
        painting += double(timer.nsecsElapsed() - rowsAt) / 1e6;
        ++opened;
        addedKb = std::max(addedKb, residentKb() - before);
        delete view;
        view = nullptr;
        QCoreApplication::processEvents();
    }
    state.counters["rss_added_kb"] = double(addedKb);
    state.counters["to_rows_ms"] = toRows / std::max(1, opened);
    state.counters["paint_ms"] = painting / std::max(1, opened);
}

void scrollToOldest(benchmark::State &state)
{
    Store *s = storeOrSkip(state);
    if (!s)
        return;
    constexpr int kSize = 10000;
    QStringList cursors;
    const int observer = appLog().addObserver([&cursors](const AppLogger::Record &record) {
        if (record.message.contains(QLatin1String("Cursor: ")) && !record.message.endsWith(QLatin1String("null")))
            cursors << record.message.section(QStringLiteral("Cursor: "), 1);
    });
    benchframes::Frames chatFrames;
    benchframes::Frames bareFrames;
    QElapsedTimer timer;
    std::vector<double> rssFreshKb;
    std::vector<double> rssAfterKb;
    for (auto _ : state) {
        MessagesBloc bloc(&s->hub->chatRepository(), &s->hub->conversationRepository());
        MatchChatView view(&bloc, conversationOf(kSize), kMe);
        view.resize(480, 720);
        view.show();
        benchwait::until([&] { return view.list()->model().rowCount() > 0; }, benchwait::kTaskTimeoutMs);
        view.list()->view()->viewport()->repaint();
        const qint64 freshKb = residentKb();
        QScrollBar *bar = view.list()->view()->verticalScrollBar();
        const int page = std::max(1, view.list()->view()->viewport()->height());
        timer.start();
        // Up a viewport per frame; at the top, the next page is waited for (not a frame).
        while (true) {
            const qint64 start = timer.nsecsElapsed();
            bar->setValue(bar->value() - page);
            view.list()->view()->viewport()->repaint();
            chatFrames.milliseconds.push_back(double(timer.nsecsElapsed() - start) / 1e6);
            if (bar->value() > 0)
                continue;
            if (bloc.state().hasReachedMax)
                break;
            const int rows = view.list()->model().rowCount();
            const bool grew = benchwait::until(
                [&] { return view.list()->model().rowCount() > rows || bloc.state().hasReachedMax; }, 10000);
            if (!grew)
                break;
            QCoreApplication::processEvents();
        }
        if (view.list()->model().rowCount() != kSize) {
            state.SkipWithError("the chat did not reach its oldest message");
            break;
        }
        const qint64 afterKb = residentKb();
        rssFreshKb.push_back(double(freshKb));
        rssAfterKb.push_back(double(afterKb));

        // The bare view: the same rows, the same number of frames over the same distance.
        QStringList texts;
        for (const MessageRow &row : view.list()->model().rows())
            texts << row.item.message.content;
        QStringListModel model(texts);
        QListView bare;
        bare.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        bare.setWordWrap(true);
        bare.setModel(&model);
        bare.resize(480, 720);
        bare.show();
        QCoreApplication::processEvents();
        QScrollBar *bareBar = bare.verticalScrollBar();
        bareBar->setValue(bareBar->maximum());
        const std::size_t frames = chatFrames.milliseconds.size();
        for (std::size_t step = 0; step < frames; ++step) {
            const qint64 start = timer.nsecsElapsed();
            bareBar->setValue(int(qint64(bareBar->maximum()) * qint64(frames - 1 - step) / qint64(frames)));
            bare.viewport()->repaint();
            bareFrames.milliseconds.push_back(double(timer.nsecsElapsed() - start) / 1e6);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    appLog().removeObserver(observer);
    state.counters["frames"] = double(chatFrames.milliseconds.size());
    benchframes::writeCounters(state, "chat", chatFrames, bareFrames);
    QStringList distinct = cursors;
    distinct.removeDuplicates();
    state.counters["pages_asked"] = double(cursors.size());
    // The first scroll's: later ones start from what the earlier left in the heap.
    if (!rssFreshKb.empty()) {
        state.counters["rss_fresh_kb"] = rssFreshKb.front();
        state.counters["rss_after_kb"] = rssAfterKb.front();
        state.counters["rss_after_to_fresh"] = rssAfterKb.front() / rssFreshKb.front();
        state.counters["rss_added_by_scroll_kb"] = rssAfterKb.front() - rssFreshKb.front();
    }
    state.counters["pages_asked_twice"] = double(cursors.size() - distinct.size());
}

void firstFrameOf10(benchmark::State &state)
{
    firstFrame(state, 10);
}

void firstFrameOf10000(benchmark::State &state)
{
    firstFrame(state, 10000);
}

} // namespace

BENCHMARK(firstFrameOf10)->Name("chat_open/click_to_painted/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(firstFrameOf10000)
    ->Name("chat_open/click_to_painted/10000_messages")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scrollToOldest)
    ->Name("chat_scroll/10000_messages/newest_to_oldest_beside_bare")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
