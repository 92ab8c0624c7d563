/*
 * Checks how two room participants are ranked and how the list of tiles is built from them. Short
 * text descriptions are parsed into participants, so that each table row shows only the properties
 * that matter to it. Both functions under test take the current time as an argument, and a fixed
 * value makes the results repeatable. The pairwise rules are tested first, then whole tile lists,
 * then a larger set whose pairwise rules contradict each other.
 */
#include "blocs/room/participant_tracks.h"

#include <QTest>

namespace {

// In milliseconds, so this is second 10,000 on the scale of the join times: "joined 5" lies before
// it and "joined 20000" after it.
constexpr qint64 now = 10'000'000;

// A participant from a short description: "speaking 0.5", "spoke 300", "video", "audio",
// "screen", "joined 20" (seconds), "local", in any order after the identity.
RoomParticipant participant(const QString &description)
{
    // Skipping empty parts matters for descriptions with an optional middle, such as "p1  spoke
    // 2", which has two spaces. An unknown word is ignored without an error, so a misspelt
    // property silently tests something else.
    const QStringList words = description.split(u' ', Qt::SkipEmptyParts);
    RoomParticipant p;
    p.identity = words.value(0);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words[i];
        if (word == QLatin1String("speaking")) {
            p.isSpeaking = true;
            // The increment consumes the number, so the loop doesn't read it as a word. If the
            // number is left out at the end, value() yields an empty string and the level becomes
            // 0.
            p.audioLevel = words.value(++i).toDouble();
        } else if (word == QLatin1String("spoke")) {
            p.lastSpokeAtMs = words.value(++i).toLongLong();
        } else if (word == QLatin1String("joined")) {
            p.joinedAtSeconds = words.value(++i).toLongLong();
        } else if (word == QLatin1String("video")) {
            p.publications.append(
                {p.identity + QStringLiteral("_cam"), {}, TrackKind::video, TrackSource::camera, false, true});
        } else if (word == QLatin1String("audio")) {
            p.publications.append(
                {p.identity + QStringLiteral("_mic"), {}, TrackKind::audio, TrackSource::microphone, false, true});
        } else if (word == QLatin1String("screen")) {
            p.publications.append(
                {p.identity + QStringLiteral("_screen"), {}, TrackKind::video, TrackSource::screenShare, false, true});
        } else if (word == QLatin1String("screenaudio")) {
            p.publications.append({p.identity + QStringLiteral("_screenaudio"),
                                   {},
                                   TrackKind::audio,
                                   TrackSource::screenShareAudio,
                                   false,
                                   true});
        } else if (word == QLatin1String("local")) {
            p.isLocal = true;
        }
    }
    return p;
}

// Reduces a comparison result to -1, 0 or 1, so the tables fix only its direction and not its
// size.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

class TestParticipantTracks : public QObject
{
    Q_OBJECT

private slots:
    void compareParticipants_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // -1: a first, 1: b first

        // clang-format off
        QTest::newRow("both speaking: the louder first")     << "a speaking 0.8 spoke 1"  << "b speaking 0.3 spoke 9"  << -1;
        QTest::newRow("both speaking: the quieter after")    << "a speaking 0.2 spoke 9"  << "b speaking 0.6 spoke 1"  << 1;
        QTest::newRow("equal levels: the later speaker")     << "a speaking 0.5 spoke 100" << "b speaking 0.5 spoke 200" << 1;
        // Only a is speaking, so its level of 0.9 is ignored and the later last-spoke time, 200
        // against 100, puts b first.
        QTest::newRow("one speaking: levels do not count")   << "a speaking 0.9 spoke 100" << "b spoke 200"            << 1;
        QTest::newRow("spoke before never spoke")            << "a joined 1"              << "b spoke 5 joined 9"       << 1;
        QTest::newRow("same last spoke: video first")        << "a spoke 5 audio"         << "b spoke 5 video"          << 1;
        // The screen outranks the join time: a joined at 9, after b at 1, and still comes first.
        QTest::newRow("a screen counts as video")            << "a screen joined 9"       << "b joined 1"               << -1;
        QTest::newRow("audio alone is no video")             << "a audio joined 9"        << "b audio joined 1"         << 1;
        QTest::newRow("both with video: earlier join")       << "a video joined 5"        << "b video joined 6"         << -1;
        // A missing join time counts as now, second 10,000. That is later than 5, so b leads here,
        // and earlier than 20000, so a leads in the next row.
        QTest::newRow("no server info joins now")            << "a"                       << "b joined 5"               << 1;
        QTest::newRow("no server info before a later join")  << "a"                       << "b joined 20000"           << -1;
        QTest::newRow("nothing decides")                     << "a joined 7"              << "b joined 7"               << 0;
        // clang-format on
    }

    void compareParticipants()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The leading :: is required, because this slot has the same name and hides the free
        // function. The swapped call below checks that the order is antisymmetric; a tie must stay
        // 0 both ways.
        QCOMPARE(sign(::compareParticipants(participant(a), participant(b), now)), order);
        QCOMPARE(sign(::compareParticipants(participant(b), participant(a), now)), -order);
    }

    void tileOrder_data()
    {
        QTest::addColumn<QStringList>("remote");
        QTest::addColumn<QString>("local");
        // Expected tiles in order: a plain identity is a user tile, and the suffix ":screen" marks
        // a screen share.
        QTest::addColumn<QStringList>("tiles");

        QTest::newRow("alone") << QStringList{} << QStringLiteral("me local") << QStringList{"me"};
        QTest::newRow("no local participant yet")
            << QStringList{"b joined 2", "a joined 1"} << QString() << QStringList{"a", "b"};
        // b's user tile precedes a's although b joined later, because its screen counts as video
        // in the sorting too.
        QTest::newRow("a remote screen: first, and its user tile among the sorted")
            << QStringList{"a joined 1", "b screen joined 2"} << QStringLiteral("me local")
            << QStringList{"b:screen", "b", "a", "me"};
        QTest::newRow("screens in the room's order, the local one after them")
            << QStringList{"a screen joined 1", "b screen joined 2"} << QStringLiteral("me local screen")
            << QStringList{"a:screen", "b:screen", "me:screen", "a", "b", "me"};
        QTest::newRow("screen audio makes no tile")
            << QStringList{"a screenaudio joined 1"} << QStringLiteral("me local") << QStringList{"a", "me"};
        QTest::newRow("speakers first, the local tile last even when it speaks")
            << QStringList{"a joined 1", "b speaking 0.3 spoke 50 joined 2", "c speaking 0.7 spoke 40 joined 3"}
            << QStringLiteral("me local speaking 1 spoke 99") << QStringList{"c", "b", "a", "me"};
        // Each pair compares as 0, so the sort has to be stable to pass.
        QTest::newRow("equal participants keep the room's order")
            << QStringList{"x joined 5", "y joined 5", "z joined 5"} << QString() << QStringList{"x", "y", "z"};
    }

    void tileOrder()
    {
        QFETCH(QStringList, remote);
        QFETCH(QString, local);
        QFETCH(QStringList, tiles);
        QList<RoomParticipant> participants;
        for (const QString &description : remote)
            participants.append(participant(description));
        const std::optional<RoomParticipant> localParticipant
            = local.isEmpty() ? std::nullopt : std::optional(participant(local));
        QStringList built;
        for (const ParticipantTrack &tile : buildParticipantTracks(participants, localParticipant, now))
            built << tile.participant.identity
                    + (tile.type == ParticipantTrackType::kScreenShare ? QStringLiteral(":screen") : QString());
        QCOMPARE(built, tiles);
    }

    // Rules that do not form one order (levels count only while both speak) still give every
    // participant exactly one user tile.
    void anInconsistentOrderLosesNobody()
    {
        // The data contains real cycles. p9 (level 0.9, spoke 5) precedes p6 (0.3, spoke 12) by
        // level, p6 precedes silent p4 (spoke 8) by time, and p4 precedes p9 by time. A standard
        // sort requires a consistent ordering, so such input must not reach one through this
        // comparison.
        QList<RoomParticipant> participants;
        for (int i = 0; i < 40; ++i) {
            participants.append(
                participant(QStringLiteral("p%1 %2 spoke %3 joined %4")
                                .arg(i)
                                .arg(i % 3 == 0 ? QStringLiteral("speaking 0.%1").arg(9 - i % 9) : QString())
                                .arg((i * 7919) % 13)
                                .arg(i % 5)));
        }
        const QList<ParticipantTrack> tiles = buildParticipantTracks(participants, std::nullopt, now);
        // Nobody shares a screen and there is no local participant, so one tile each is expected.
        // The count alone would miss one participant shown twice in place of another; the set of
        // identities catches that.
        QCOMPARE(tiles.size(), participants.size());
        QSet<QString> seen;
        for (const ParticipantTrack &tile : tiles)
            seen.insert(tile.participant.identity);
        QCOMPARE(seen.size(), participants.size());
    }
};

QTEST_APPLESS_MAIN(TestParticipantTracks)
#include "test_participant_tracks.moc"
