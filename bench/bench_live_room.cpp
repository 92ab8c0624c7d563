// The live room over the media client library, against the backend's stand-in media server on
// loopback. Join: from connect to joined, beside one token check of the same server over HTTP
// (the least a join asks of it). Call: 30 s of two participants in this process, one sending
// 720p video at 30 frames a second and a tone, the other receiving and decoding both; the
// figure is the process's CPU time, beside the CPU time of making the same frames and tone
// for 30 s without a room. Resident memory at the end of each is a counter ("rss_mb").

#include "room/room_media_module.h"
#include "support/test_backend.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kCallSeconds = 30;

// User and system time are added over all threads of the process, so work done on threads of the
// media library counts too. For example 2 s 500000 us of user time and 1 s 250000 us of system
// time give 3 + 0.75 = 3.75.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The second field of statm is the number of resident pages: 25600 pages of 4096 bytes give 100.
// The result is 0 when the file cannot be opened or has fewer than two fields.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? 0 : double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Waits in a nested event loop rather than a sleep, because the track timers and the network
// replies on this thread need their events delivered meanwhile.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition between 5 ms slices of the event loop, so a timed wait can end some 5 ms
// after the event itself. The last call of done() counts a condition met during the final slice.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        runFor(5);
    return done();
}

// A 1280x720 moving pattern at 30 frames a second and a 440 Hz tone in 10 ms blocks.
class SyntheticTrack final : public LocalTrack
{
public:
    explicit SyntheticTrack(TrackKind kind)
        : m_kind(kind)
        , m_id(QStringLiteral("TR_bench_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_frame(1280, 720, QImage::Format_RGBA8888)
    {
        // 10 ms matches one audio block of 480 samples at 48 kHz; 33 ms gives about 30.3 frames a
        // second.
        m_timer.setInterval(kind == TrackKind::audio ? 10 : 33);
        // The timer is also the context object, since this class is no QObject: the connection
        // ends with the member timer, so tick() is not called on a destroyed track.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    QString id() const override { return m_id; }
    TrackKind kind() const override { return m_kind; }
    TrackSource source() const override
    {
        return m_kind == TrackKind::audio ? TrackSource::microphone : TrackSource::camera;
    }
    QString deviceId() const override { return QStringLiteral("synthetic"); }
    void start(RoomDone done) override
    {
        m_timer.start();
        // The answer comes from the event loop, after start() has returned, and is dropped if the
        // track is destroyed first.
        QTimer::singleShot(0, &m_timer, [done] { done({}); });
    }
    void stop() override { m_timer.stop(); }
    bool isCapturing() const override { return m_timer.isActive(); }
    QWidget *createView(QWidget *) override { return nullptr; }
    void setAudioHandler(AudioHandler handler) override { m_audio = std::move(handler); }
    void setVideoHandler(VideoHandler handler) override { m_video = std::move(handler); }

private:
    void tick()
    {
        if (m_kind == TrackKind::audio) {
            // 480 samples of 2 bytes each, one channel.
            QByteArray pcm(960, Qt::Uninitialized);
            auto *samples = reinterpret_cast<qint16 *>(pcm.data());
            // The count runs on from block to block to keep the sine continuous. One block holds
            // 4.4 periods of 440 Hz, so starting each at zero would put a jump at every border.
            for (int i = 0; i < 480; ++i, ++m_count)
                samples[i] = qint16(12000 * std::sin(2 * M_PI * 440 * double(m_count) / 48000));
            // No handler is set until someone takes the track; blocks made before that are
            // dropped.
            if (m_audio)
                m_audio(pcm, 48000, 1);
            return;
        }
        // A bar that moves, so the encoder has changes to send.
        ++m_count;
        // Wipes the bar of the previous frame. QImage shares its pixels implicitly, so a receiver
        // still holding that frame keeps its own picture while this one is redrawn.
        m_frame.fill(Qt::darkBlue);
        // The bar moves 8 pixels a frame and starts over after 160 frames. At frame 155 it begins
        // at 1240, and the loop below cuts its 64 columns to the 40 that still fit.
        const int x = int(m_count * 8 % 1280);
        for (int y = 0; y < 720; ++y) {
            auto *line = reinterpret_cast<quint32 *>(m_frame.scanLine(y));
            for (int dx = 0; dx < 64 && x + dx < 1280; ++dx)
                line[x + dx] = 0xff00ffff;
        }
        if (m_video)
            m_video(m_frame);
    }

    TrackKind m_kind;
    QString m_id;
    QTimer m_timer;
    // Counts samples for an audio track and frames for a video track.
    qint64 m_count = 0;
    QImage m_frame;
    AudioHandler m_audio;
    VideoHandler m_video;
};

// The backend with its media server, two players of a running match, and the room clients.
struct World {
    TestBackend backend;
    std::unique_ptr<RoomClientFactory> factory;
    QString mediaUrl;
    QString matchId;
    QStringList sessions;
    // Empty while the world is usable. The constructor and join() both write it, and the
    // benchmarks that need the backend read it before they start.
    QString error;

    // Each step needs the one before: the users need a running backend, the match needs their ids.
    // When the backend does not start, the constructor returns early with error set and factory
    // null.
    World()
    {
        // A directory already set in the environment wins over the one compiled in.
        if (qEnvironmentVariableIsEmpty("TERVALIN_BACKEND_DIR"))
            qputenv("TERVALIN_BACKEND_DIR", TERVALIN_BACKEND_SOURCE_DIR);
        if (!backend.start()) {
            error = backend.errorString();
            return;
        }
        mediaUrl = backend.control("GET", QStringLiteral("/media")).value(QLatin1String("url")).toString();
        QStringList ids;
        // The order fixes the player numbers used by token() and join(): 0 is ann, who owns the
        // match, and 1 is ben, who joined it.
        for (const QString &name : {QStringLiteral("ann"), QStringLiteral("ben")}) {
            const TestBackend::User user = backend.createUser(name);
            ids << user.id;
            sessions << backend.signIn(user.username, user.password);
        }
        matchId
            = backend.createMatch({{QStringLiteral("user"), ids[0]}, {QStringLiteral("joined"), QJsonArray{ids[1]}}})
                  .value(QLatin1String("_id"))
                  .toString();
        backend.setMatchStatus(matchId, QStringLiteral("running"));
        factory = roommedia::makeRoomClientFactory(&error);
    }

    // Asks as the given player, through the session stored at that index. An answer without a
    // token yields an empty string.
    QString token(int player)
    {
        return backend
            .rest(
                "POST", QStringLiteral("/match/join-live-room"),
                {{QStringLiteral("match"), matchId}, {QStringLiteral("audio"), true}, {QStringLiteral("video"), true}},
                sessions[player])
            .value(QLatin1String("token"))
            .toString();
    }

    // Null with error set when the join failed.
    std::shared_ptr<RoomClient> join(int player, std::shared_ptr<LocalTrack> microphone = {},
                                     std::shared_ptr<LocalTrack> camera = {})
    {
        QString why;
        std::shared_ptr<RoomClient> room = factory->createRoom(RoomSettings{}, &why);
        if (!room) {
            error = why;
            return nullptr;
        }
        bool answered = false;
        room->connect(RoomConnectOptions{mediaUrl, token(player), std::move(microphone), std::move(camera), false},
                      [&](const QString &text) {
                          answered = true;
                          why = text;
                      });
        // The callback reports success with an empty text. A join therefore fails in two ways, no
        // answer within 20 s or an answer with a text, and both dispose of the room and leave the
        // reason in error.
        if (!waitUntil([&] { return answered; }, 20000) || !why.isEmpty()) {
            error = why.isEmpty() ? QStringLiteral("the join did not answer") : why;
            room->dispose();
            return nullptr;
        }
        return room;
    }

    // Disconnecting answers later, so this runs the event loop until it does, for at most 10 s.
    static void leave(const std::shared_ptr<RoomClient> &room)
    {
        bool left = false;
        room->disconnect([&left](const QString &) { left = true; });
        waitUntil([&left] { return left; }, 10000);
    }
};

// Made at the first benchmark and kept to the end: the backend goes with the process.
World &world()
{
    static World *shared = new World;
    return *shared;
}

// Only the span from connect() to its answer is timed; fetching the token, creating the room and
// leaving it happen with the clock paused.
void BM_JoinConnect(benchmark::State &state)
{
    World &w = world();
    if (!w.error.isEmpty() || !w.factory)
        return state.SkipWithError(qPrintable(w.error));
    for (auto _ : state) {
        state.PauseTiming();
        // The token is the backend's work, not the join's.
        const QString token = w.token(0);
        QString why;
        std::shared_ptr<RoomClient> room = w.factory->createRoom(RoomSettings{}, &why);
        bool answered = false;
        state.ResumeTiming();
        room->connect(RoomConnectOptions{w.mediaUrl, token, {}, {}, false}, [&](const QString &text) {
            answered = true;
            why = text;
        });
        waitUntil([&] { return answered; }, 20000);
        state.PauseTiming();
        if (!why.isEmpty() || !answered) {
            state.SkipWithError(qPrintable(why));
            break;
        }
        // The same player joins again in the next round, so the old connection is closed first.
        World::leave(room);
        // The next round begins with PauseTiming(), which needs a running clock.
        state.ResumeTiming();
    }
}

// Waits through the same waitUntil() as the join, so both figures carry the same polling delay.
void BM_JoinReference(benchmark::State &state)
{
    World &w = world();
    if (!w.error.isEmpty())
        return state.SkipWithError(qPrintable(w.error));
    QNetworkAccessManager network;
    QString base = w.mediaUrl;
    // The token check is plain HTTP on the host and port of the websocket address, so only the
    // scheme changes.
    base.replace(QLatin1String("ws://"), QLatin1String("http://"));
    for (auto _ : state) {
        state.PauseTiming();
        const QString token = w.token(0);
        QNetworkRequest request(QUrl(base + QStringLiteral("/rtc/validate")));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        state.ResumeTiming();
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        waitUntil([&] { return reply->isFinished(); }, 20000);
        // A request that timed out has no status yet, which reads as 0 and fails here as well.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            state.SkipWithError("the token check failed");
            break;
        }
    }
}

void BM_CallCall(benchmark::State &state)
{
    World &w = world();
    if (!w.error.isEmpty() || !w.factory)
        return state.SkipWithError(qPrintable(w.error));
    for (auto _ : state) {
        auto tone = std::make_shared<SyntheticTrack>(TrackKind::audio);
        auto pattern = std::make_shared<SyntheticTrack>(TrackKind::video);
        tone->start([](const QString &) {});
        pattern->start([](const QString &) {});
        // The receiver joins first and without tracks, so he is already in the room when ann
        // brings hers. If he fails, ann is not tried.
        const std::shared_ptr<RoomClient> ben = w.join(1);
        const std::shared_ptr<RoomClient> ann = ben ? w.join(0, tone, pattern) : nullptr;
        if (!ann) {
            state.SkipWithError(qPrintable(w.error));
            break;
        }
        // Read after both joins, so that connecting is not part of the call's figure.
        const double cpuBefore = cpuSeconds();
        runFor(kCallSeconds * 1000);
        // The reported time is CPU time, not the 30 s that pass: 45 would mean one and a half
        // cores busy throughout.
        state.SetIterationTime(cpuSeconds() - cpuBefore);
        // Taken before anyone leaves, while both clients still hold their call.
        state.counters["rss_mb"] = residentMegabytes();
        World::leave(ann);
        World::leave(ben);
        tone->stop();
        pattern->stop();
    }
}

// Needs no backend, so it runs even where the world could not be set up.
void BM_CallReference(benchmark::State &state)
{
    for (auto _ : state) {
        SyntheticTrack tone(TrackKind::audio);
        SyntheticTrack pattern(TrackKind::video);
        // What the room would take of each frame: its RGBA copy.
        qint64 bytes = 0;
        pattern.setVideoHandler(
            [&bytes](const QImage &frame) { bytes += frame.convertToFormat(QImage::Format_RGBA8888).sizeInBytes(); });
        tone.setAudioHandler([&bytes](const QByteArray &pcm, int, int) { bytes += pcm.size(); });
        tone.start([](const QString &) {});
        pattern.start([](const QString &) {});
        const double cpuBefore = cpuSeconds();
        runFor(kCallSeconds * 1000);
        state.SetIterationTime(cpuSeconds() - cpuBefore);
        state.counters["rss_mb"] = residentMegabytes();
        // Keeps the compiler from dropping the sums made in the handlers.
        benchmark::DoNotOptimize(bytes);
        tone.stop();
        pattern.stop();
    }
}

} // namespace

BENCHMARK(BM_JoinConnect)->Name("live_room/join/connect")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_JoinReference)->Name("live_room/join/reference")->Unit(benchmark::kMillisecond)->Iterations(10);
// Manual time makes the value given to SetIterationTime() the reported one; a single iteration
// already lasts 30 s.
BENCHMARK(BM_CallCall)->Name("live_room/call720p/call")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CallReference)
    ->Name("live_room/call720p/reference")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
