/*
 * Runs the room client against a local media server, with two users, Ann and Ben, in the same
 * match. A join takes a token from the backend, creates a room, attaches a listener that collects
 * events, and connects; the answer and the events arrive while a QTRY macro turns the event loop.
 * Synthetic tracks supply a known tone and picture, so what Ben receives can be checked by
 * loudness and pixel colour. The backend, the match and the factory are set up once and shared,
 * and the test of library loading has to come before other joins.
 */
#include "platform/late_module.h"
#include "room/room_media_module.h"
#include "room/room_sources.h"
#include "support/test_backend.h"
#include "testing/room/scripted_room_sources.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPalette>
#include <QScreen>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// A microphone or camera at the machine's edge: a 440 Hz tone in 10 ms blocks of 48 kHz PCM,
// or a test pattern (red left half, blue right half) at 15 frames a second.
class SyntheticTrack final : public LocalTrack
{
public:
    // 66 ms between frames gives about 15 a second. The class is no QObject, so the timer itself
    // serves as the context of the connection, which then ends with the track.
    explicit SyntheticTrack(TrackKind kind)
        : m_kind(kind)
        , m_id(QStringLiteral("TR_synthetic_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_timer.setInterval(kind == TrackKind::audio ? 10 : 66);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }

    QString id() const override { return m_id; }
    TrackKind kind() const override { return m_kind; }
    TrackSource source() const override
    {
        return m_kind == TrackKind::audio ? TrackSource::microphone : TrackSource::camera;
    }
    QString deviceId() const override { return QStringLiteral("synthetic"); }
    // The answer is posted to the event loop, so done runs after start() has returned. It is tied
    // to m_timer: a track destroyed first takes the pending answer with it.
    void start(RoomDone done) override
    {
        m_timer.start();
        QTimer::singleShot(0, &m_timer, [done] { done({}); });
    }
    void stop() override { m_timer.stop(); }
    bool isCapturing() const override { return m_timer.isActive(); }
    QWidget *createView(QWidget *) override { return nullptr; }
    void setAudioHandler(AudioHandler handler) override { m_audio = std::move(handler); }
    void setVideoHandler(VideoHandler handler) override { m_video = std::move(handler); }
    // The colour of the pattern's right half from the next frame on.
    void setRight(const QColor &color) { m_right = color; }

private:
    // Without a handler for the track's kind a tick does nothing, and m_sample stands still.
    void tick()
    {
        if (m_kind == TrackKind::audio && m_audio) {
            // 480 samples at 48000 a second fill the 10 ms between ticks; at two bytes each a
            // block is 960 bytes of mono.
            QByteArray pcm(480 * 2, Qt::Uninitialized);
            auto *samples = reinterpret_cast<qint16 *>(pcm.data());
            // m_sample runs on from block to block. One block holds 440 * 0.01 = 4.4 waves, so
            // starting each at zero would break the wave at the seams.
            for (int i = 0; i < 480; ++i, ++m_sample)
                samples[i] = qint16(12000 * std::sin(2 * M_PI * 440 * double(m_sample) / 48000));
            m_audio(pcm, 48000, 1);
        } else if (m_kind == TrackKind::video && m_video) {
            // The frame is filled with the right half's colour first and columns 0 to 159 are then
            // painted red, so the halves meet at x = 160. The tests probe x = 60 and x = 260, well
            // away from that edge.
            QImage frame(320, 240, QImage::Format_RGBA8888);
            frame.fill(m_right);
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 160; ++x)
                    frame.setPixelColor(x, y, Qt::red);
            }
            m_video(frame);
        }
    }

    TrackKind m_kind;
    QString m_id;
    QTimer m_timer;
    qint64 m_sample = 0;
    QColor m_right = Qt::blue;
    AudioHandler m_audio;
    VideoHandler m_video;
};

// The devices a room switches to: synthetic tracks, each remembered with the device asked for.
class SyntheticDevices final : public RoomClientFactory
{
public:
    std::shared_ptr<RoomClient> createRoom(const RoomSettings &, QString *) override { return nullptr; }
    std::shared_ptr<LocalTrack> createMicrophoneTrack(const AudioCaptureOptions &options, QString *) override
    {
        return made(TrackKind::audio, options.deviceId);
    }
    std::shared_ptr<LocalTrack> createCameraTrack(const CameraCaptureOptions &options, QString *) override
    {
        return made(TrackKind::video, options.deviceId);
    }

    // In order of creation, with the device id that was asked for. The list shares ownership, so
    // the tracks stay alive for as long as the factory does.
    QList<std::pair<QString, std::shared_ptr<SyntheticTrack>>> tracks;

private:
    std::shared_ptr<LocalTrack> made(TrackKind kind, const QString &deviceId)
    {
        auto track = std::make_shared<SyntheticTrack>(kind);
        tracks.append({deviceId, track});
        return track;
    }
};

// One joined (or joining) room client with what its listener heard.
struct Client {
    // The event handler and the connect callback hold a raw pointer to the Client, so it must stay
    // at one address until the room is done with them; join() therefore puts it on the heap.
    std::shared_ptr<RoomClient> room;
    std::shared_ptr<RoomEventListener> listener;
    QList<RoomEvent> events;
    bool answered = false;
    QString error;

    // Looks through the events since the last clear, not just new ones: a wait for a second event
    // of the same kind needs events cleared first. An empty trackId matches any track, while an
    // identity is compared as given, so {} finds events that carry none.
    bool heard(RoomEvent::Kind kind, const QString &identity, const QString &trackId = {}) const
    {
        for (const RoomEvent &event : events) {
            if (event.kind == kind && event.identity == identity && (trackId.isEmpty() || event.trackId == trackId))
                return true;
        }
        return false;
    }
};

std::optional<TrackPublication> publicationOf(const RoomParticipant &participant, TrackSource source)
{
    for (const TrackPublication &publication : participant.publications) {
        if (publication.source == source)
            return publication;
    }
    return std::nullopt;
}

// Searches by kind and returns the first match, which is clear while a participant has one audio
// and one video track, as Ann does after startCall(). Without a match the id is empty.
QString publicationSid(const RoomParticipant &participant, TrackKind kind)
{
    for (const TrackPublication &publication : participant.publications) {
        if (publication.kind == kind)
            return publication.sid;
    }
    return {};
}

// Video coding shifts colours, so each channel may be off by up to 69. Pure red, green and blue
// differ from each other by 255 in two channels and cannot be confused.
bool near(const QColor &color, const QColor &expected)
{
    return std::abs(color.red() - expected.red()) < 70 && std::abs(color.green() - expected.green()) < 70
        && std::abs(color.blue() - expected.blue()) < 70;
}

} // namespace

// The real room client over the media server's client library, against the backend's local
// media server: two participants see and hear each other, and a join that cannot work fails
// with its reason and leaves the next join working.
class TestLiveKitRoomClient : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    std::unique_ptr<RoomClientFactory> m_factory;
    QString m_mediaUrl;
    QString m_matchId;
    struct Player {
        QString id;
        QString session;
    };
    Player m_ann;
    Player m_ben;

    // Asks the backend for a new token on each call. A reply without the field gives an empty
    // string here, not an error.
    QString roomToken(const Player &player)
    {
        const QJsonObject reply = m_backend.rest(
            "POST", QStringLiteral("/match/join-live-room"),
            {{QStringLiteral("match"), m_matchId}, {QStringLiteral("audio"), true}, {QStringLiteral("video"), true}},
            player.session);
        return reply.value(QLatin1String("token")).toString();
    }

    // Starts a join and returns at once; a null result means the room could not be created. The
    // caller waits for answered and then reads error, where empty text means joined. A test that
    // goes on without waiting would look at a room still connecting.
    std::unique_ptr<Client> join(const QString &url, const QString &token, std::shared_ptr<LocalTrack> microphone = {},
                                 std::shared_ptr<LocalTrack> camera = {})
    {
        auto client = std::make_unique<Client>();
        QString error;
        client->room = m_factory->createRoom(RoomSettings{}, &error);
        if (!client->room)
            return nullptr;
        // The handler is in place before connect(), so events raised during the join are collected
        // too.
        client->listener = client->room->createListener();
        Client *raw = client.get();
        client->listener->setHandler([raw](const RoomEvent &event) { raw->events.append(event); });
        client->room->connect(RoomConnectOptions{url, token, std::move(microphone), std::move(camera), false},
                              [raw](const QString &text) {
                                  raw->answered = true;
                                  raw->error = text;
                              });
        return client;
    }

    // Ben in the room, then Ann with a tone and a test pattern, until Ben sees both her tracks.
    struct Call {
        // The tests unpack a Call by position as [ben, ann, tone, pattern], so the order of these
        // members matters.
        std::unique_ptr<Client> ben;
        std::unique_ptr<Client> ann;
        std::shared_ptr<SyntheticTrack> tone;
        std::shared_ptr<SyntheticTrack> pattern;
    };
    // A failed QVERIFY returns from this method but not from the test that called it, so callers
    // check QTest::currentTestFailed() before they touch the call.
    void startCall(Call &call)
    {
        // Ben has to be in first: his listener then hears Ann arrive and publish.
        call.ben = join(m_mediaUrl, roomToken(m_ben));
        QVERIFY(call.ben);
        QTRY_VERIFY_WITH_TIMEOUT(call.ben->answered, 15000);
        QVERIFY2(call.ben->error.isEmpty(), qPrintable(call.ben->error));
        call.tone = std::make_shared<SyntheticTrack>(TrackKind::audio);
        call.pattern = std::make_shared<SyntheticTrack>(TrackKind::video);
        call.tone->start([](const QString &) {});
        call.pattern->start([](const QString &) {});
        call.ann = join(m_mediaUrl, roomToken(m_ann), call.tone, call.pattern);
        QVERIFY(call.ann);
        QTRY_VERIFY_WITH_TIMEOUT(call.ann->answered, 15000);
        QVERIFY2(call.ann->error.isEmpty(), qPrintable(call.ann->error));
        const Client &ben = *call.ben;
        QTRY_VERIFY_WITH_TIMEOUT(!ben.room->remoteParticipants().isEmpty()
                                     && ben.room->remoteParticipants().constFirst().publications.size() == 2,
                                 5000);
    }

    static void leave(Client &client)
    {
        bool left = false;
        client.room->disconnect([&left](const QString &) { left = true; });
        QTRY_VERIFY_WITH_TIMEOUT(left, 10000);
    }

    // Turns a call that answers later into one that returns its error text, empty for success. A
    // missing answer within 10 s becomes "no answer", so a comparison with QString() fails with a
    // readable text instead of hanging.
    static QString ask(const std::function<void(RoomDone)> &call)
    {
        bool answered = false;
        QString error;
        call([&answered, &error](const QString &text) {
            answered = true;
            error = text;
        });
        if (!QTest::qWaitFor([&answered] { return answered; }, 10000))
            return QStringLiteral("no answer");
        return error;
    }

    // Ann as Ben sees her now.
    static RoomParticipant annOf(const Client &ben)
    {
        // With nobody else in the room this is an empty participant, so the polling checks see no
        // publications and try again. Taking the first entry is enough since Ann is Ben's sole
        // counterpart in these tests.
        const QList<RoomParticipant> remotes = ben.room->remoteParticipants();
        return remotes.isEmpty() ? RoomParticipant{} : remotes.constFirst();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_mediaUrl = m_backend.control("GET", QStringLiteral("/media")).value(QLatin1String("url")).toString();
        // Makes sure that the joins below go to a media server on this machine.
        QVERIFY2(m_mediaUrl.startsWith(QLatin1String("ws://127.0.0.1:")), qPrintable(m_mediaUrl));
        const TestBackend::User ann = m_backend.createUser(QStringLiteral("ann"));
        const TestBackend::User ben = m_backend.createUser(QStringLiteral("ben"));
        m_ann = {ann.id, m_backend.signIn(ann.username, ann.password)};
        m_ben = {ben.id, m_backend.signIn(ben.username, ben.password)};
        const QJsonObject match
            = m_backend.createMatch({{QStringLiteral("user"), ann.id}, {QStringLiteral("joined"), QJsonArray{ben.id}}});
        m_matchId = match.value(QLatin1String("_id")).toString();
        QVERIFY(!m_matchId.isEmpty());
        // The room is open while the match is played.
        m_backend.setMatchStatus(m_matchId, QStringLiteral("running"));
        QString whyNot;
        m_factory = roommedia::makeRoomClientFactory(&whyNot);
        QVERIFY2(m_factory, qPrintable(whyNot));
    }

    // First of all, while the process has not loaded the library: a file that is missing, of
    // another hash or writable by others is never loaded, and the join says why.
    void aLibraryThatCannotBeTrustedIsNeverLoaded()
    {
        QTemporaryDir folder;
        // The copy has the library's own file name, so mapsLibrary() would notice it as well as
        // the built one. At first the file does not exist, which is the first refusal tried.
        const QString copy = folder.filePath(QStringLiteral("rtc-node.linux-x64-gnu.node"));
        const QString built = QFileInfo(LateModule::find(QLatin1String(roommedia::moduleName))).absolutePath()
            + QStringLiteral("/rtc-node.linux-x64-gnu.node");
        // A failed check returns early, so a guard clears the variable; later tests then do not
        // inherit the path into the temporary folder.
        const auto restore = qScopeGuard([] { qunsetenv("TERVALIN_LIVEKIT_FFI"); });
        qputenv("TERVALIN_LIVEKIT_FFI", copy.toLocal8Bit());
        // The kernel lists the files mapped into the process here. A library loaded by an earlier
        // join would be found too, so the refusals have to be tried before a join that works.
        const auto mapsLibrary = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("rtc-node.linux-x64-gnu.node");
        };
        // Each refusal must come as the join's answer, name its reason and leave the library
        // unmapped; the room is then disposed of without having joined.
        const auto joinFails = [this, &mapsLibrary](const char *expected) {
            auto failed = join(m_mediaUrl, roomToken(m_ann));
            QVERIFY(failed);
            QTRY_VERIFY(failed->answered);
            QVERIFY2(failed->error.contains(QLatin1String(expected)), qPrintable(failed->error));
            QVERIFY(!mapsLibrary());
            failed->room->dispose();
        };

        joinFails("No such file");

        QFile altered(copy);
        QVERIFY(altered.open(QIODevice::WriteOnly));
        // The literal is split after \x7f because a hex escape takes as many hex digits as follow,
        // and the E of ELF is one.
        altered.write("\x7f"
                      "ELF not the library");
        altered.close();
        joinFails("SHA-256");

        // The build's own bytes, made writable by the group: refused all the same.
        QVERIFY(QFile::remove(copy));
        // QFile::copy() does not overwrite, so the altered file has to be removed first. The bytes
        // now match the build, which leaves the group's write permission as the reason for the
        // refusal.
        QVERIFY(QFile::copy(built, copy));
        QVERIFY(QFile::setPermissions(
            copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther));
        joinFails("other users can write it");

        // The same file as it should be is loaded, and the next join works.
        QVERIFY(
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // The path is the same one refused three times, and the process is the same too: an
        // earlier refusal must not be remembered.
        auto next = join(m_mediaUrl, roomToken(m_ann));
        QVERIFY(next);
        QTRY_VERIFY_WITH_TIMEOUT(next->answered, 15000);
        QVERIFY2(next->error.isEmpty(), qPrintable(next->error));
        QVERIFY(mapsLibrary());
        leave(*next);
    }

    void twoPlayersSeeAndHearEachOther()
    {
        // Ben is in the room first, so Ann finds him in her list when her join is answered, while
        // Ben learns of her through events.
        auto ben = join(m_mediaUrl, roomToken(m_ben));
        QVERIFY(ben);
        QTRY_VERIFY_WITH_TIMEOUT(ben->answered, 15000);
        QVERIFY2(ben->error.isEmpty(), qPrintable(ben->error));
        QCOMPARE(ben->room->localParticipant()->identity, m_ben.id);

        auto tone = std::make_shared<SyntheticTrack>(TrackKind::audio);
        auto pattern = std::make_shared<SyntheticTrack>(TrackKind::video);
        tone->start([](const QString &) {});
        pattern->start([](const QString &) {});
        auto ann = join(m_mediaUrl, roomToken(m_ann), tone, pattern);
        QVERIFY(ann);
        QTRY_VERIFY_WITH_TIMEOUT(ann->answered, 15000);
        QVERIFY2(ann->error.isEmpty(), qPrintable(ann->error));
        QCOMPARE(ann->room->remoteParticipants().size(), 1);
        QCOMPARE(ann->room->remoteParticipants().constFirst().identity, m_ben.id);
        QCOMPARE(ann->room->localParticipant()->publications.size(), 2);

        // Ben sees Ann come, with her two tracks, and receives both within 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::participantConnected, m_ann.id), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ben->room->remoteParticipants().size() == 1
                                     && ben->room->remoteParticipants().constFirst().publications.size() == 2,
                                 5000);
        // A copy of this moment. The checks further down ask the room again, because muting and
        // speaking change what it reports.
        const RoomParticipant annSeen = ben->room->remoteParticipants().constFirst();
        QCOMPARE(annSeen.name, QStringLiteral("ann"));
        const QString videoSid = publicationSid(annSeen, TrackKind::video);
        const QString audioSid = publicationSid(annSeen, TrackKind::audio);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, videoSid)
                                     && ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, audioSid),
                                 5000);

        QWidget stage;
        stage.resize(320, 240);
        QWidget *view = ben->room->createVideoView(videoSid, &stage);
        QVERIFY(view);
        view->resize(320, 240);
        // The view has the size of the sent frame, 320 by 240, so the picture needs no scaling: x
        // = 60 is in the red half and x = 260 in the blue. grab() paints the widget into an image
        // without it being shown.
        const auto showsPattern = [view] {
            const QImage seen = view->grab().toImage();
            return near(seen.pixelColor(60, 120), Qt::red) && near(seen.pixelColor(260, 120), Qt::blue);
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(), 5000);

        // Keeps the highest band heard so far, so a single loud callback is enough. It is declared
        // before the visualizer and is therefore destroyed after it, as the callback writes to it.
        float loudest = 0;
        const std::unique_ptr<AudioVisualizer> visualizer
            = ben->room->createAudioVisualizer(audioSid, 5, [&loudest](const QList<float> &bands) {
                  for (const float band : bands)
                      loudest = std::max(loudest, band);
              });
        QVERIFY(visualizer);
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.3F, 5000);

        // The server hears her tone as speech, and says so.
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::speakingChanged, m_ann.id), 5000);
        QVERIFY(ben->room->remoteParticipants().constFirst().isSpeaking);
        QVERIFY(ben->room->remoteParticipants().constFirst().lastSpokeAtMs > 0);

        // Ann mutes: Ben sees her microphone muted, and her no longer speaking.
        bool muted = false;
        // The flag is set on an answer without an error, so the wait below covers both the answer
        // and its success.
        ann->room->setMicrophoneEnabled(false, [&muted](const QString &error) { muted = error.isEmpty(); });
        QTRY_VERIFY(muted);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackMuted, m_ann.id, audioSid), 5000);
        bool shownMuted = false;
        for (const TrackPublication &publication : ben->room->remoteParticipants().constFirst().publications)
            shownMuted = shownMuted || (publication.sid == audioSid && publication.muted);
        QVERIFY(shownMuted);
        QTRY_VERIFY_WITH_TIMEOUT(!ben->room->remoteParticipants().constFirst().isSpeaking, 5000);

        // Ann leaves: Ben sees her go.
        leave(*ann);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::participantDisconnected, m_ann.id), 5000);
        QVERIFY(ben->room->remoteParticipants().isEmpty());
        leave(*ben);
        tone->stop();
        pattern->stop();
    }

    // Ben gives up Ann's video and receives no more of it, takes it back and receives it
    // again; a quality choice is taken (the local server sends its one layer all the same),
    // and a publication nobody has is refused with its reason.
    void aSubscriptionCanBeGivenUpAndTakenBack()
    {
        Call call;
        startCall(call);
        if (QTest::currentTestFailed())
            return;
        auto &[ben, ann, tone, pattern] = call;
        const QString videoSid = publicationSid(ben->room->remoteParticipants().constFirst(), TrackKind::video);
        const QString audioSid = publicationSid(ben->room->remoteParticipants().constFirst(), TrackKind::audio);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, videoSid), 5000);
        const auto subscribed = [&ben, &videoSid] {
            for (const TrackPublication &publication : ben->room->remoteParticipants().constFirst().publications) {
                if (publication.sid == videoSid)
                    return publication.subscribed;
            }
            return false;
        };
        // Hides the class's ask() within this test: it works the same but gives up after 5 s
        // instead of 10.
        const auto ask = [](const std::function<void(RoomDone)> &call) {
            bool answered = false;
            QString error;
            call([&answered, &error](const QString &text) {
                answered = true;
                error = text;
            });
            if (!QTest::qWaitFor([&answered] { return answered; }, 5000))
                return QStringLiteral("no answer");
            return error;
        };
        QWidget stage;
        QWidget *before = ben->room->createVideoView(videoSid, &stage);
        QVERIFY(before);
        before->resize(320, 240);
        // Blue has to be on show before the subscription is given up, so that blue later on means
        // a frozen picture and not one that never came.
        QTRY_VERIFY_WITH_TIMEOUT(near(before->grab().toImage().pixelColor(260, 120), Qt::blue), 5000);

        // Given up: the track goes, and a changed picture never reaches the view Ben had.
        QString error = ask([&](RoomDone done) { ben->room->setSubscribed(m_ann.id, videoSid, false, done); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackUnsubscribed, m_ann.id, videoSid), 5000);
        QVERIFY(!subscribed());
        QVERIFY(!ben->room->createVideoView(videoSid, &stage));
        // 1.5 s is time for more than 20 frames at 66 ms each, so green would be visible in the
        // old view if frames still reached it.
        pattern->setRight(Qt::green);
        // Frames of the new colour would have come by now.
        QTest::qWait(1500);
        QVERIFY(near(before->grab().toImage().pixelColor(260, 120), Qt::blue));
        // Her audio is still received.
        QVERIFY(ben->room->createAudioVisualizer(audioSid, 5, [](const QList<float> &) {}));

        // Taken back: the track comes again, with the changed picture.
        ben->events.clear();
        error = ask([&](RoomDone done) { ben->room->setSubscribed(m_ann.id, videoSid, true, done); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The first subscription raised the same event with the same id, so without the clear
        // above this wait would be met at once.
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, videoSid), 5000);
        QVERIFY(subscribed());
        QWidget *after = ben->room->createVideoView(videoSid, &stage);
        QVERIFY(after);
        after->resize(320, 240);
        const auto showsChanged = [after] {
            const QImage seen = after->grab().toImage();
            return near(seen.pixelColor(60, 120), Qt::red) && near(seen.pixelColor(260, 120), Qt::green);
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsChanged(), 5000);

        // Every quality is taken, and the one layer keeps coming.
        for (const VideoQuality quality : {VideoQuality::low, VideoQuality::medium, VideoQuality::high}) {
            error = ask([&](RoomDone done) { ben->room->setPreferredQuality(m_ann.id, videoSid, quality, done); });
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // The view shows green at this point, so a change to blue proves that new frames arrive
        // after the quality choices.
        pattern->setRight(Qt::blue);
        QTRY_VERIFY_WITH_TIMEOUT(near(after->grab().toImage().pixelColor(260, 120), Qt::blue), 5000);

        // What cannot be chosen says why: another's publication, an unknown one, a frame rate.
        // clang-format off
        const QList<std::pair<std::function<void(RoomDone)>, QString>> refused{
            {[&](RoomDone done) { ben->room->setSubscribed(m_ben.id, videoSid, false, done); }, m_ben.id},
            {[&](RoomDone done) { ben->room->setSubscribed(m_ann.id, QStringLiteral("TR_none"), true, done); },
             QStringLiteral("TR_none")},
            {[&](RoomDone done) { ben->room->setPreferredQuality(m_ann.id, QStringLiteral("TR_none"),
                                                                 VideoQuality::low, done); },
             QStringLiteral("TR_none")},
            {[&](RoomDone done) { ben->room->setPreferredFrameRate(m_ann.id, videoSid, 15, done); },
             QStringLiteral("frame rate")},
        };
        // clang-format on
        for (const auto &[call, expected] : refused) {
            // The error must contain the id or the words that identify the refused choice. The
            // first case pairs Ben's identity with Ann's publication, so it has to name Ben's id;
            // "no answer" would match none of the four.
            error = ask(call);
            QVERIFY2(error.contains(expected), qPrintable(error));
        }

        // Ann leaves while Ben holds her publications, then Ben leaves: each handle goes once.
        leave(*ann);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::participantDisconnected, m_ann.id), 5000);
        error = ask([&](RoomDone done) { ben->room->setSubscribed(m_ann.id, videoSid, true, done); });
        QVERIFY(!error.isEmpty());
        leave(*ben);
        // Once Ben has left, the refusal is about the room and no longer about the publication.
        error = ask([&](RoomDone done) { ben->room->setSubscribed(m_ann.id, videoSid, true, done); });
        QVERIFY2(error.contains(QLatin1String("not joined")), qPrintable(error));
        ann->room->dispose();
        ben->room->dispose();
        tone->stop();
        pattern->stop();
    }

    // The journeys' devices on a machine without any (TERVALIN_SCRIPTED_ROOM=devices): the
    // real room carries the scripted camera's frames and microphone's tone.
    void scriptedDevicesCarryMediaThroughTheRealRoom()
    {
        // The variable has to be set before the install call that takes its choice from the
        // environment.
        qputenv(scriptedroom::variable, "devices");
        scriptedroom::installFromEnvironment();
        const auto restore = qScopeGuard([] {
            qunsetenv(scriptedroom::variable);
            roomsources::setStandIns({});
        });
        const std::unique_ptr<RoomClientFactory> clients = roomsources::makeRoomClients();
        QVERIFY(clients);
        QString error;
        const std::shared_ptr<LocalTrack> microphone = clients->createMicrophoneTrack({}, &error);
        const std::shared_ptr<LocalTrack> camera = clients->createCameraTrack({}, &error);
        QVERIFY2(microphone && camera, qPrintable(error));
        bool started = false;
        microphone->start([](const QString &) {});
        camera->start([&started](const QString &) { started = true; });
        QTRY_VERIFY(started);

        auto ben = join(m_mediaUrl, roomToken(m_ben));
        QVERIFY(ben);
        QTRY_VERIFY_WITH_TIMEOUT(ben->answered, 15000);
        // join() builds rooms from m_factory, while Ann's has to come from the factory under test,
        // so her client is put together by hand. She gets no listener; what happens is observed on
        // Ben's side.
        auto ann = std::make_unique<Client>();
        ann->room = clients->createRoom(RoomSettings{}, &error);
        QVERIFY2(ann->room, qPrintable(error));
        Client *raw = ann.get();
        ann->room->connect(RoomConnectOptions{m_mediaUrl, roomToken(m_ann), microphone, camera, false},
                           [raw](const QString &text) {
                               raw->answered = true;
                               raw->error = text;
                           });
        QTRY_VERIFY_WITH_TIMEOUT(ann->answered, 15000);
        QVERIFY2(ann->error.isEmpty(), qPrintable(ann->error));
        QTRY_VERIFY_WITH_TIMEOUT(!ben->room->remoteParticipants().isEmpty()
                                     && ben->room->remoteParticipants().constFirst().publications.size() == 2,
                                 5000);
        const RoomParticipant annSeen = ben->room->remoteParticipants().constFirst();
        const QString videoSid = publicationSid(annSeen, TrackKind::video);
        const QString audioSid = publicationSid(annSeen, TrackKind::audio);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, videoSid)
                                     && ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, audioSid),
                                 5000);
        QWidget stage;
        QWidget *view = ben->room->createVideoView(videoSid, &stage);
        QVERIFY(view);
        view->resize(320, 180);
        // The scripted camera's picture is not assumed here: a pixel that no longer has the empty
        // view's colour shows that a frame was painted.
        const QColor background = view->palette().color(QPalette::Window);
        QTRY_VERIFY_WITH_TIMEOUT(view->grab().toImage().pixelColor(5, 90) != background, 5000);
        float loudest = 0;
        const std::unique_ptr<AudioVisualizer> visualizer
            = ben->room->createAudioVisualizer(audioSid, 5, [&loudest](const QList<float> &bands) {
                  loudest = std::max(loudest, *std::max_element(bands.begin(), bands.end()));
              });
        QVERIFY(visualizer);
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.3F, 5000);
        leave(*ann);
        leave(*ben);
        microphone->stop();
        camera->stop();
    }

    // A minute of a call (the test command runs it under AddressSanitizer): the media keeps
    // coming the whole time, and leaving and freeing both rooms is clean.
    void aMinuteOfMediaStaysSound()
    {
        Call call;
        startCall(call);
        if (QTest::currentTestFailed())
            return;
        auto &[ben, ann, tone, pattern] = call;
        const RoomParticipant annSeen = ben->room->remoteParticipants().constFirst();
        const QString videoSid = publicationSid(annSeen, TrackKind::video);
        const QString audioSid = publicationSid(annSeen, TrackKind::audio);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, videoSid)
                                     && ben->heard(RoomEvent::Kind::trackSubscribed, m_ann.id, audioSid),
                                 5000);
        QWidget stage;
        QWidget *view = ben->room->createVideoView(videoSid, &stage);
        QVERIFY(view);
        view->resize(320, 240);
        // Counts callbacks whose loudest band passes 0.3. In the default 60 s about 6000 blocks
        // are sent, and more than 60 * 60 = 3600 loud ones must be counted, which leaves room for
        // a slow start or lost blocks.
        int heardBlocks = 0;
        const std::unique_ptr<AudioVisualizer> visualizer
            = ben->room->createAudioVisualizer(audioSid, 5, [&heardBlocks](const QList<float> &bands) {
                  if (*std::max_element(bands.begin(), bands.end()) > 0.3F)
                      ++heardBlocks;
              });
        QVERIFY(visualizer);

        // An unset variable or one that is no number reads as 0, so these and negative values fall
        // back to 60 s.
        const int seconds = qEnvironmentVariableIntValue("TERVALIN_ROOM_SOAK_SECONDS") > 0
            ? qEnvironmentVariableIntValue("TERVALIN_ROOM_SOAK_SECONDS")
            : 60;
        // The soak's point is the elapsed time.
        QTest::qWait(seconds * 1000);
        // 100 blocks a second are sent; most must have come through, and the picture still does.
        QVERIFY2(heardBlocks > seconds * 60, qPrintable(QString::number(heardBlocks)));
        const QImage seen = view->grab().toImage();
        QVERIFY(near(seen.pixelColor(60, 120), Qt::red) && near(seen.pixelColor(260, 120), Qt::blue));

        leave(*ann);
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::participantDisconnected, m_ann.id), 5000);
        leave(*ben);
        ann->room->dispose();
        ben->room->dispose();
        tone->stop();
        pattern->stop();
    }

    // Ann mutes her microphone and camera and then picks other devices: the new tracks are
    // published muted, Ben receives neither tone nor picture from them, and her microphone
    // switched back on is heard from the new device.
    void aDeviceSwitchKeepsTheMuteState()
    {
        Call call;
        startCall(call);
        if (QTest::currentTestFailed())
            return;
        auto &[ben, ann, tone, pattern] = call;
        auto devices = std::make_shared<SyntheticDevices>();
        // The switches below take their new tracks from this factory, so it has to be set before
        // them.
        ann->room->setTrackMaker(devices);
        // Kept from before the switch: the ids tell the old publications from the new ones, and
        // the unpublish events are matched by them.
        const QString oldAudio = publicationSid(annOf(*ben), TrackKind::audio);
        const QString oldVideo = publicationSid(annOf(*ben), TrackKind::video);

        // Muting comes before the switch, since carrying the state over to a new track is what is
        // tested. Each ask() waits for its answer, so the steps do not overlap.
        QCOMPARE(ask([&](RoomDone done) { ann->room->setMicrophoneEnabled(false, done); }), QString());
        QCOMPARE(ask([&](RoomDone done) { ann->room->setCameraEnabled(false, done); }), QString());
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackMuted, m_ann.id, oldAudio)
                                     && ben->heard(RoomEvent::Kind::trackMuted, m_ann.id, oldVideo),
                                 5000);

        QCOMPARE(ask([&](RoomDone done) { ann->room->switchAudioInput(QStringLiteral("mic-2"), done); }), QString());
        QCOMPARE(ask([&](RoomDone done) { ann->room->switchVideoInput(QStringLiteral("cam-2"), done); }), QString());
        QCOMPARE(devices->tracks.size(), 2);
        QCOMPARE(devices->tracks.at(0).first, QStringLiteral("mic-2"));
        QCOMPARE(devices->tracks.at(1).first, QStringLiteral("cam-2"));
        // Her own side says muted too.
        for (const TrackSource source : {TrackSource::microphone, TrackSource::camera}) {
            const std::optional<TrackPublication> own = publicationOf(*ann->room->localParticipant(), source);
            QVERIFY(own);
            QVERIFY(own->muted);
        }

        // Ben sees the old tracks go and the new ones come, muted.
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackUnpublished, m_ann.id, oldAudio)
                                     && ben->heard(RoomEvent::Kind::trackUnpublished, m_ann.id, oldVideo),
                                 5000);
        // publicationOf() gives the first match by source, so this stays empty while the old
        // publication is still the one found, and yields a value once one with another id has
        // taken its place.
        const auto newOne = [&ben](TrackSource source, const QString &old) {
            const std::optional<TrackPublication> found = publicationOf(annOf(*ben), source);
            return found && found->sid != old ? found : std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(newOne(TrackSource::microphone, oldAudio) && newOne(TrackSource::camera, oldVideo),
                                 5000);
        const TrackPublication audio = *newOne(TrackSource::microphone, oldAudio);
        const TrackPublication video = *newOne(TrackSource::camera, oldVideo);
        QVERIFY(audio.muted);
        QVERIFY(video.muted);

        // For two seconds nothing of the new devices comes through.
        QWidget stage;
        float loudest = 0;
        std::unique_ptr<AudioVisualizer> visualizer;
        QWidget *view = nullptr;
        bool sawPattern = false;
        // The visualizer and the view are tried again on each call until the room can give them,
        // because the new tracks may not be received yet, or not at all while muted. Without them
        // loudest stays 0 and sawPattern false, which is also a pass. A pattern seen once is
        // remembered.
        const auto probe = [&] {
            if (!visualizer)
                visualizer = ben->room->createAudioVisualizer(audio.sid, 5, [&loudest](const QList<float> &bands) {
                    loudest = std::max(loudest, *std::max_element(bands.begin(), bands.end()));
                });
            if (!view) {
                view = ben->room->createVideoView(video.sid, &stage);
                if (view)
                    view->resize(320, 240);
            }
            if (view) {
                const QImage seen = view->grab().toImage();
                sawPattern = sawPattern
                    || (near(seen.pixelColor(60, 120), Qt::red) && near(seen.pixelColor(260, 120), Qt::blue));
            }
        };
        for (int tick = 0; tick < 20; ++tick) {
            // Sampled over two seconds: the elapsed time is the point.
            QTest::qWait(100);
            probe();
        }
        // Below 0.1 counts as silence and above 0.3 as the tone being heard; loudest is not reset,
        // so this low value is also what makes the later check meaningful.
        QVERIFY2(loudest < 0.1F, qPrintable(QString::number(loudest)));
        QVERIFY(!sawPattern);

        // Switched back on, the new microphone is heard.
        QCOMPARE(ask([&](RoomDone done) { ann->room->setMicrophoneEnabled(true, done); }), QString());
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackUnmuted, m_ann.id, audio.sid), 5000);
        // The assignment is the condition being polled: it is repeated until the room gives a
        // visualizer, and each result replaces the one held before, including one made by probe().
        QTRY_VERIFY_WITH_TIMEOUT(visualizer = ben->room->createAudioVisualizer(
                                     audio.sid, 5,
                                     [&loudest](const QList<float> &bands) {
                                         loudest = std::max(loudest, *std::max_element(bands.begin(), bands.end()));
                                     }),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.3F, 5000);

        leave(*ann);
        leave(*ben);
        ann->room->dispose();
        ben->room->dispose();
        tone->stop();
        pattern->stop();
    }

    // Ann shares her screen and stops: Ben sees the share come and, within two seconds of the
    // stop, go.
    void aStoppedScreenShareLeavesTheOthersStage()
    {
        Call call;
        startCall(call);
        if (QTest::currentTestFailed())
            return;
        auto &[ben, ann, tone, pattern] = call;
        ScreenShareTrackOptions options;
        // A real screen is needed here, and its name is what the share's source id is built from.
        options.sourceId = ScreenSource::screenId(QGuiApplication::primaryScreen()->name());
        QCOMPARE(ask([&](RoomDone done) { ann->room->publishScreenShare(options, done); }), QString());
        QTRY_VERIFY_WITH_TIMEOUT(publicationOf(annOf(*ben), TrackSource::screenShare), 10000);
        // Noted before the stop, because the event is matched by this id after the publication has
        // gone.
        const QString screenSid = publicationOf(annOf(*ben), TrackSource::screenShare)->sid;

        QCOMPARE(ask([&](RoomDone done) { ann->room->setScreenShareEnabled(false, {}, done); }), QString());
        // Her own side must be rid of the share as soon as the answer is in, while Ben's side gets
        // 2 s.
        QVERIFY(!publicationOf(*ann->room->localParticipant(), TrackSource::screenShare));
        QTRY_VERIFY_WITH_TIMEOUT(ben->heard(RoomEvent::Kind::trackUnpublished, m_ann.id, screenSid), 2000);
        QVERIFY(!publicationOf(annOf(*ben), TrackSource::screenShare));
        // Her camera and microphone stay.
        QCOMPARE(annOf(*ben).publications.size(), 2);

        leave(*ann);
        leave(*ben);
        ann->room->dispose();
        ben->room->dispose();
        tone->stop();
        pattern->stop();
    }

    void aLostServerEndsTheRoomAndTheNextJoinWorks_data()
    {
        QTest::addColumn<bool>("abrupt");
        QTest::newRow("server shut down") << false;
        QTest::newRow("connections cut") << true;
    }

    // The media server goes during a call: both rooms end, with nobody left in them, and once
    // it is back a join works again.
    void aLostServerEndsTheRoomAndTheNextJoinWorks()
    {
        QFETCH(bool, abrupt);
        Call call;
        startCall(call);
        if (QTest::currentTestFailed())
            return;
        auto &[ben, ann, tone, pattern] = call;
        // The backend is shared, so the server is started again even if a check fails and returns
        // early. On a full pass this repeats the start made below.
        const auto restart = qScopeGuard([this] {
            m_backend.control("POST", QStringLiteral("/media"), {{QStringLiteral("listening"), true}});
        });
        m_backend.control("POST", QStringLiteral("/media"),
                          {{QStringLiteral("listening"), false}, {QStringLiteral("abrupt"), abrupt}});
        for (Client *client : {ben.get(), ann.get()}) {
            // The event is looked up without an identity or a track, as it concerns the room as a
            // whole; each client may take up to 90 s to notice the loss.
            QTRY_VERIFY_WITH_TIMEOUT(client->heard(RoomEvent::Kind::roomDisconnected, {}), 90000);
            QVERIFY(!client->room->localParticipant());
            QVERIFY(client->room->remoteParticipants().isEmpty());
            // Leaving a room that has ended has nothing left to do.
            QCOMPARE(ask([client](RoomDone done) { client->room->disconnect(done); }), QString());
        }
        const QJsonObject back
            = m_backend.control("POST", QStringLiteral("/media"), {{QStringLiteral("listening"), true}});
        // m_mediaUrl was read once at the start, so the join below and later tests need the server
        // back under the same address.
        QCOMPARE(back.value(QLatin1String("url")).toString(), m_mediaUrl);

        auto next = join(m_mediaUrl, roomToken(m_ann));
        QVERIFY(next);
        QTRY_VERIFY_WITH_TIMEOUT(next->answered, 15000);
        QVERIFY2(next->error.isEmpty(), qPrintable(next->error));
        QCOMPARE(next->room->localParticipant()->identity, m_ann.id);
        leave(*next);
        ann->room->dispose();
        ben->room->dispose();
        tone->stop();
        pattern->stop();
    }

    void aJoinThatCannotWorkSaysWhyAndTheNextOneWorks_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        // server: "local", "closed" (nothing listens), "hangup" (closes during the join).
        // clang-format off
        QTest::newRow("wrong token")        << "local"  << "foreign" << "401 Unauthorized - invalid token";
        QTest::newRow("unreachable server") << "closed" << "good"    << "Connection refused";
        QTest::newRow("closed in the join") << "hangup" << "good"    << "Handshake not finished";
        // clang-format on
    }

    void aJoinThatCannotWorkSaysWhyAndTheNextOneWorks()
    {
        QFETCH(QString, server);
        QFETCH(QString, token);
        QFETCH(QString, expected);

        QString url = m_mediaUrl;
        // Lives until the end of the test, so the server that hangs up is still there while the
        // failed join is waited for.
        QTcpServer listener;
        if (server == QLatin1String("closed")) {
            // Listening without a port number picks a free one; closing right after leaves an
            // address on this machine where a connection is refused.
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            url = QStringLiteral("ws://127.0.0.1:%1").arg(listener.serverPort());
            listener.close();
        } else if (server == QLatin1String("hangup")) {
            // Takes the websocket's request, then goes without a word.
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            url = QStringLiteral("ws://127.0.0.1:%1").arg(listener.serverPort());
            // One signal may stand for several waiting sockets, so the loop runs until none is
            // left. Each waits for the first bytes of the request before abort() drops it, so the
            // connection is made and then lost during the handshake. deleteLater() is used since
            // the socket is inside its own signal.
            QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&listener] {
                while (QTcpSocket *socket = listener.nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        socket->readAll();
                        socket->abort();
                        socket->deleteLater();
                    });
                }
            });
        }
        // The wrong-token row sends a fixed text and asks the backend for none; the other rows use
        // a good token, which leaves the server as the cause of their failure.
        const QString joinToken = token == QLatin1String("foreign")
            ? QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhbm4ifQ.Zm9yZ2Vk")
            : roomToken(m_ann);
        auto failed = join(url, joinToken);
        QVERIFY(failed);
        QTRY_VERIFY_WITH_TIMEOUT(failed->answered, 30000);
        // The reason is compared without regard to case, and may be surrounded by other text.
        QVERIFY2(failed->error.contains(expected, Qt::CaseInsensitive), qPrintable(failed->error));
        QVERIFY(!failed->room->localParticipant());
        failed->room->dispose();

        // The next join works.
        auto next = join(m_mediaUrl, roomToken(m_ann));
        QVERIFY(next);
        QTRY_VERIFY_WITH_TIMEOUT(next->answered, 15000);
        QVERIFY2(next->error.isEmpty(), qPrintable(next->error));
        QCOMPARE(next->room->localParticipant()->identity, m_ann.id);
        leave(*next);
    }
};

// Widgets, grab() and the screen need a full QApplication, which the guiless main would not
// create.
QTEST_MAIN(TestLiveKitRoomClient)
#include "test_live_kit_room_client.moc"
