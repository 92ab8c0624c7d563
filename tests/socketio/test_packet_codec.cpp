/*
 * Checks the text codec of the socket.io client and its reconnection delays without a network. The
 * table-driven tests come in pairs: a _data function fills the rows, and the function of the same
 * name runs once per row and fetches the columns by name. parseFrame() returns a variant of Frame
 * or ParseError, and two of the tests encode the packet they got and parse it again to show that
 * nothing is lost. The last tests drive Backoff, first with a fixed number in place of chance,
 * then with its own random source.
 */
#include "socketio/backoff.h"
#include "socketio/packet_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace socketio;

namespace {

// Parses one JSON value of any kind. QJsonDocument takes only an object or an array at the top
// level, so a bare value such as "nope" is wrapped in brackets and the first element is handed
// back. The text must hold exactly one valid value: of "1,2" just the 1 would come out.
QJsonValue json(const char *text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return doc.array().first();
}

// Stands for a packet with no payload, such as "41". Undefined and Null compare as different, so a
// codec that reported null for a missing payload would fail these rows.
const QJsonValue undefinedValue(QJsonValue::Undefined);

} // namespace

// Lets the enum be a column type of a test table, which stores its cells by meta type. The macro
// specialises a Qt template, so it stands outside the namespaces and ahead of the first
// addColumn<PacketType>().
Q_DECLARE_METATYPE(socketio::PacketType)

class TestPacketCodec : public QObject
{
    Q_OBJECT

private slots:
    void parsesEngineFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("ping") << "2" << int(EngineType::ping) << "";
        QTest::newRow("ping probe") << "2probe" << int(EngineType::ping) << "probe";
        QTest::newRow("pong") << "3" << int(EngineType::pong) << "";
        QTest::newRow("close") << "1" << int(EngineType::close) << "";
        QTest::newRow("noop") << "6" << int(EngineType::noop) << "";
        // clang-format on
    }

    void parsesEngineFrames()
    {
        QFETCH(QString, frame);
        QFETCH(int, type);
        QFETCH(QString, text);
        const auto result = parseFrame(frame);
        QVERIFY(std::holds_alternative<Frame>(result));
        QCOMPARE(int(std::get<Frame>(result).type), type);
        QCOMPARE(std::get<Frame>(result).text, text);
    }

    void parsesTheHandshake()
    {
        const auto result = parseFrame(
            u"0{\"sid\":\"abc\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":1000000}");
        QVERIFY(std::holds_alternative<Frame>(result));
        const auto &handshake = std::get<Frame>(result).handshake;
        QVERIFY(handshake);
        QCOMPARE(handshake->sid, QStringLiteral("abc"));
        QCOMPARE(handshake->pingInterval, std::chrono::milliseconds(25000));
        QCOMPARE(handshake->pingTimeout, std::chrono::milliseconds(20000));
        QCOMPARE(handshake->maxPayload, 1000000);
    }

    void parsesPackets_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<PacketType>("type");
        QTest::addColumn<QString>("nsp");
        // A cell must have exactly the type of its column, and qint64 is a long long, hence -1LL
        // and 12LL below.
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::addColumn<QJsonValue>("data");

        // clang-format off
        QTest::newRow("connect") << "40{\"sid\":\"x\"}" << PacketType::connect << "/" << -1LL << json("{\"sid\":\"x\"}");
        QTest::newRow("connect nsp") << "40/chat,{\"sid\":\"x\"}" << PacketType::connect << "/chat" << -1LL
                                     << json("{\"sid\":\"x\"}");
        QTest::newRow("disconnect") << "41" << PacketType::disconnect << "/" << -1LL << undefinedValue;
        QTest::newRow("disconnect nsp") << "41/chat," << PacketType::disconnect << "/chat" << -1LL << undefinedValue;
        QTest::newRow("event no arg") << "42[\"e\"]" << PacketType::event << "/" << -1LL << json("[\"e\"]");
        QTest::newRow("event null arg") << "42[\"e\",null]" << PacketType::event << "/" << -1LL << json("[\"e\",null]");
        // Read from the left, 4 is the engine message, 2 the event type, and the digits up to the
        // bracket are the id: 4212 gives an event with id 12.
        QTest::newRow("event with id") << "4212[\"e\",{\"a\":1}]" << PacketType::event << "/" << 12LL
                                       << json("[\"e\",{\"a\":1}]");
        QTest::newRow("event nsp id") << "42/chat,7[\"e\"]" << PacketType::event << "/chat" << 7LL << json("[\"e\"]");
        // Id 0 is a real id. A decoder that took zero for "none" would yield -1 in the comparison
        // and fail.
        QTest::newRow("ack") << "430[\"ok\"]" << PacketType::ack << "/" << 0LL << json("[\"ok\"]");
        QTest::newRow("ack empty") << "435[]" << PacketType::ack << "/" << 5LL << json("[]");
        QTest::newRow("connect error object") << "44{\"message\":\"unauthorized\",\"data\":{\"r\":1}}"
                                              << PacketType::connectError << "/" << -1LL
                                              << json("{\"message\":\"unauthorized\",\"data\":{\"r\":1}}");
        QTest::newRow("connect error text") << "44\"nope\"" << PacketType::connectError << "/" << -1LL << json("\"nope\"");
        // The emoji takes two UTF-16 code units, so this row fails if the text is cut or converted
        // one unit at a time.
        QTest::newRow("unicode") << QStringLiteral("42[\"e\",\"ñ€😀\"]") << PacketType::event << "/" << -1LL
                                 << QJsonValue(QJsonArray{QStringLiteral("e"), QStringLiteral("ñ€😀")});
        // clang-format on
    }

    void parsesPackets()
    {
        QFETCH(QString, frame);
        QFETCH(PacketType, type);
        QFETCH(QString, nsp);
        QFETCH(qint64, id);
        QFETCH(QJsonValue, data);
        const auto result = parseFrame(frame);
        if (const auto *error = std::get_if<ParseError>(&result))
            QFAIL(qPrintable(error->reason));
        const auto &packet = std::get<Frame>(result).packet;
        QVERIFY(packet);
        QCOMPARE(packet->type, type);
        QCOMPARE(packet->nsp, nsp);
        QCOMPARE(packet->id ? qint64(*packet->id) : -1LL, id);
        QCOMPARE(packet->data, data);
        // What we would send for it reads back the same (object keys may come out sorted).
        const auto again = parseFrame(encodePacket(*packet));
        QVERIFY(std::holds_alternative<Frame>(again));
        QCOMPARE(std::get<Frame>(again).packet->data, data);
        QCOMPARE(std::get<Frame>(again).packet->id, packet->id);
    }

    void rejectsMalformedFrames_data()
    {
        QTest::addColumn<QString>("frame");
        // clang-format off
        QTest::newRow("empty") << "";
        QTest::newRow("unknown engine type") << "9";
        QTest::newRow("letter engine type") << "x42[\"e\"]";
        QTest::newRow("engine error type") << "7";
        QTest::newRow("open without json") << "0";
        QTest::newRow("open bad json") << "0{\"sid\":";
        QTest::newRow("open array") << "0[]";
        QTest::newRow("open without sid") << "0{\"pingInterval\":1,\"pingTimeout\":1}";
        QTest::newRow("open sid number") << "0{\"sid\":1,\"pingInterval\":1,\"pingTimeout\":1}";
        QTest::newRow("open no ping") << "0{\"sid\":\"a\"}";
        QTest::newRow("open negative ping") << "0{\"sid\":\"a\",\"pingInterval\":-5,\"pingTimeout\":1}";
        QTest::newRow("open fractional ping") << "0{\"sid\":\"a\",\"pingInterval\":1.5,\"pingTimeout\":1}";
        // 1e300 is valid JSON but beyond every 64-bit integer, and converting such a double to an
        // integer is undefined in C++, so the range has to be checked first.
        QTest::newRow("open huge ping") << "0{\"sid\":\"a\",\"pingInterval\":1e300,\"pingTimeout\":1}";
        QTest::newRow("open text maxPayload") << "0{\"sid\":\"a\",\"pingInterval\":1,\"pingTimeout\":1,\"maxPayload\":\"x\"}";
        QTest::newRow("message empty") << "4";
        QTest::newRow("unknown packet type") << "47[\"e\"]";
        QTest::newRow("packet letter type") << "4a";
        QTest::newRow("binary event") << "451-[\"e\",{\"_placeholder\":true,\"num\":0}]";
        QTest::newRow("binary ack") << "461-0[{\"_placeholder\":true,\"num\":0}]";
        QTest::newRow("event bad json") << "42[\"e\",";
        QTest::newRow("event trailing garbage") << "42[\"e\"]x";
        // Wrapping the payload in brackets to parse it, as json() does above, would let these two
        // values through. The row pins that the payload is read as a single document.
        QTest::newRow("event two values") << "42[\"e\"],[1]";
        QTest::newRow("event object") << "42{\"e\":1}";
        QTest::newRow("event empty array") << "42[]";
        QTest::newRow("event number name") << "42[1]";
        QTest::newRow("event without data") << "42";
        QTest::newRow("event nsp without data") << "42/chat";
        // After 42 come sixteen digits, 1234567890123456. That number fits in a quint64, so the
        // row asks for a limit on ids that is tighter than their type.
        QTest::newRow("event id too long") << "421234567890123456[\"e\"]";
        QTest::newRow("ack object") << "430{}";
        QTest::newRow("ack without data") << "430";
        QTest::newRow("connect array") << "40[]";
        QTest::newRow("connect without data") << "40";
        QTest::newRow("connect error number") << "4412";
        QTest::newRow("disconnect with data") << "41{}";
        // The parser has to stop with an error at some depth and not follow the 5000 nested arrays
        // down until the stack is used up.
        QTest::newRow("deep nesting") << QStringLiteral("42[\"e\",") + QString(5000, u'[') + QString(5000, u']') + u']';
        QTest::newRow("lone surrogate json") << QStringLiteral("42[\"e\",\"") + QChar(0xD800) + QStringLiteral("\"");
        // Put together from QString parts because a NUL inside a plain literal would end the C
        // string there and the frame would arrive shorter.
        QTest::newRow("nul byte") << QStringLiteral("42[\"e\"") + QChar(0) + QStringLiteral("]");
        // clang-format on
    }

    void rejectsMalformedFrames()
    {
        QFETCH(QString, frame);
        const auto result = parseFrame(frame);
        // The message is cut to 80 characters because the deep nesting row is over 10000 long.
        QVERIFY2(std::holds_alternative<ParseError>(result), qPrintable(frame.left(80)));
        QVERIFY(!std::get<ParseError>(result).reason.isEmpty());
    }

    void dropsOversizedFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<qint64>("maxPayload");
        QTest::addColumn<bool>("accepted");
        const QString ascii = QStringLiteral("42[\"e\",\"") + QString(90, u'a') + QStringLiteral("\"]"); // 100 bytes
        // Each of the 30 characters is three bytes in UTF-8 but one QChar: 10 + 30 * 3 = 100 bytes
        // in a string of only 40 characters. A limit counted in characters would accept the 99 row
        // below, which must fail.
        const QString wide
            = QStringLiteral("42[\"e\",\"") + QString(30, QChar(0x20AC)) + QStringLiteral("\"]"); // 100 bytes
        QTest::newRow("ascii at limit") << ascii << 100LL << true;
        QTest::newRow("ascii over limit") << ascii << 99LL << false;
        QTest::newRow("multibyte at limit") << wide << 100LL << true;
        QTest::newRow("multibyte over limit in bytes") << wide << 99LL << false;
        // A limit of 0 switches the check off.
        QTest::newRow("no limit") << ascii << 0LL << true;
    }

    void dropsOversizedFrames()
    {
        QFETCH(QString, frame);
        QFETCH(qint64, maxPayload);
        QFETCH(bool, accepted);
        QCOMPARE(frame.toUtf8().size() <= 100, true);
        QCOMPARE(std::holds_alternative<Frame>(parseFrame(frame, maxPayload)), accepted);
    }

    void encodesPackets_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("frame");
        // clang-format off
        QTest::newRow("connect with auth") << int(PacketType::connect) << "/" << -1LL << json("{\"token\":\"t\"}")
                                           << "40{\"token\":\"t\"}";
        // The null is sent as it is: dropping the key would give "40{}", a different payload for
        // the server.
        QTest::newRow("connect null token") << int(PacketType::connect) << "/" << -1LL << json("{\"token\":null}")
                                            << "40{\"token\":null}";
        QTest::newRow("connect nsp") << int(PacketType::connect) << "/chat" << -1LL << json("{\"token\":\"t\"}")
                                     << "40/chat,{\"token\":\"t\"}";
        QTest::newRow("disconnect") << int(PacketType::disconnect) << "/" << -1LL << undefinedValue << "41";
        // The comma ends the namespace even when nothing follows it.
        QTest::newRow("disconnect nsp") << int(PacketType::disconnect) << "/chat" << -1LL << undefinedValue << "41/chat,";
        QTest::newRow("event") << int(PacketType::event) << "/" << -1LL << json("[\"e\"]") << "42[\"e\"]";
        QTest::newRow("event with ack") << int(PacketType::event) << "/" << 0LL << json("[\"e\",{\"a\":1}]")
                                        << "420[\"e\",{\"a\":1}]";
        QTest::newRow("ack") << int(PacketType::ack) << "/" << 3LL << json("[null]") << "433[null]";
        // clang-format on
    }

    void encodesPackets()
    {
        QFETCH(int, type);
        QFETCH(QString, nsp);
        QFETCH(qint64, id);
        QFETCH(QJsonValue, data);
        QFETCH(QString, frame);
        Packet packet;
        packet.type = PacketType(type);
        packet.nsp = nsp;
        // Below zero the optional id stays unset, while 0 is passed on as a real id.
        if (id >= 0)
            packet.id = quint64(id);
        packet.data = data;
        QCOMPARE(encodePacket(packet), frame);
    }

    void encodesEngineFrames()
    {
        QCOMPARE(encodeFrame(EngineType::pong), QStringLiteral("3"));
        QCOMPARE(encodeFrame(EngineType::pong, u"probe"), QStringLiteral("3probe"));
        // QJsonDocument holds only objects and arrays, so toJsonText() has to cover scalars too;
        // the inner quote comes out escaped.
        QCOMPARE(toJsonText(QJsonValue(QStringLiteral("a\"b"))), QStringLiteral("\"a\\\"b\""));
        QCOMPARE(toJsonText(QJsonValue(QJsonValue::Null)), QStringLiteral("null"));
    }

    // Random and mutated frames: every one yields a frame or an error, and any
    // packet it yields encodes to something that parses back to the same packet.
    void survivesFuzzedFrames()
    {
        // Valid frames are the starting points, because a few edits on them reach deeper into the
        // decoder than random text, which would mostly fail at the first characters.
        const QStringList seeds{
            QStringLiteral(
                "0{\"sid\":\"a\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":1000000}"),
            QStringLiteral("40{\"sid\":\"x\"}"),
            QStringLiteral("40/chat,{\"token\":null}"),
            QStringLiteral("41"),
            QStringLiteral("4212[\"e\",{\"a\":[1,2,{\"b\":null}]}]"),
            QStringLiteral("42/n,3[\"e\",\"x\"]"),
            QStringLiteral("430[\"ok\",42]"),
            QStringLiteral("44{\"message\":\"m\",\"data\":{}}"),
            QStringLiteral("2"),
            QStringLiteral("3probe")};
        const QString alphabet = QStringLiteral("0123456789[]{}\",:/-\\ nulltrue{}ab\x01\xff");
        // The fixed seed produces the same 30000 frames on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        int packets = 0;
        for (int i = 0; i < 30000; ++i) {
            QString frame = seeds[random.bounded(int(seeds.size()))];
            const int edits = 1 + random.bounded(4);
            for (int e = 0; e < edits; ++e) {
                // The position may equal the length, which lets an insert append. Delete and
                // replace check for that case, since no character stands there. A frame emptied by
                // an earlier edit uses position 0.
                const int pos = frame.isEmpty() ? 0 : random.bounded(int(frame.size()) + 1);
                switch (random.bounded(4)) {
                case 0: // insert
                    frame.insert(pos, alphabet[random.bounded(int(alphabet.size()))]);
                    break;
                case 1: // delete
                    if (pos < frame.size())
                        frame.remove(pos, 1);
                    break;
                case 2: // replace with any code unit
                    if (pos < frame.size())
                        frame[pos] = QChar(char16_t(random.bounded(0x10000)));
                    break;
                case 3: // truncate
                    frame.truncate(pos);
                    break;
                }
            }
            const auto result = parseFrame(frame, 200);
            // A frame without a packet, such as a ping, enters neither branch: that it was parsed
            // at all is enough.
            if (const auto *parsed = std::get_if<Frame>(&result); parsed && parsed->packet) {
                ++packets;
                // The second parse has no size limit, because encoding need not give back a text
                // of the same length.
                const auto again = parseFrame(encodePacket(*parsed->packet), 0);
                QVERIFY2(std::holds_alternative<Frame>(again), qPrintable(frame));
                const Packet &p = *std::get<Frame>(again).packet;
                QCOMPARE(p.type, parsed->packet->type);
                QCOMPARE(p.nsp, parsed->packet->nsp);
                QCOMPARE(p.id, parsed->packet->id);
                QCOMPARE(p.data, parsed->packet->data);
            } else if (const auto *error = std::get_if<ParseError>(&result)) {
                QVERIFY(!error->reason.isEmpty());
            }
        }
        QVERIFY(packets > 100); // the mutations still reach the packet decoder
    }

    void backoffFollowsTheReferenceSchedule_data()
    {
        QTest::addColumn<double>("random");
        QTest::addColumn<QList<int>>("delays");
        // min 1000, max 5000, factor 2, randomisation 0.5; an even tenth of the random
        // number subtracts the deviation, an odd one adds it.
        QTest::newRow("no spread") << 0.0 << QList<int>{1000, 2000, 4000, 5000, 5000};
        // The tenth is 1, so 0.15 * 0.5 = 7.5 percent is added: 1000 becomes 1075, 2000 becomes
        // 2150, 4000 becomes 4300, and 8000 plus its share is capped at 5000.
        QTest::newRow("odd tenth adds") << 0.15 << QList<int>{1075, 2150, 4300, 5000, 5000};
        // The tenth is 2, so 12.5 percent is taken off. The fourth delay would be 7000 and still
        // gives 5000, which shows that the cap comes after the spread; the other way round it
        // would be 4375.
        QTest::newRow("even tenth subtracts") << 0.25 << QList<int>{875, 1750, 3500, 5000, 5000};
        // The tenth is 9, so 49.95 percent is added: 1499.5 is cut to 1499, not rounded, and the
        // third delay, 5998, meets the cap.
        QTest::newRow("largest spread") << 0.999 << QList<int>{1499, 2999, 5000, 5000, 5000};
    }

    void backoffFollowsTheReferenceSchedule()
    {
        QFETCH(double, random);
        QFETCH(QList<int>, delays);
        // The injected source returns the row's number on each call, which makes the schedule
        // exact.
        Backoff backoff(std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), 0.5,
                        [random] { return random; });
        // Each duration() call hands out the next delay and counts as an attempt, so there must be
        // exactly one call per expected value.
        for (int i = 0; i < delays.size(); ++i)
            QCOMPARE(int(backoff.duration().count()), delays[i]);
        QCOMPARE(backoff.attempts(), int(delays.size()));
        backoff.reset();
        QCOMPARE(int(backoff.duration().count()), delays[0]);
    }

    void backoffStaysInRangeForever()
    {
        // Doubling 1000 about 2000 times goes far past what a 64-bit integer or even a double can
        // hold, so this catches a delay that overflows to a negative or zero value before it is
        // capped. The lower bound is the first delay less the full 0.5 spread.
        Backoff backoff(std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), 0.5);
        for (int i = 0; i < 2000; ++i) {
            const auto delay = backoff.duration().count();
            QVERIFY(delay >= 500 && delay <= 5000);
        }
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPacketCodec)
#include "test_packet_codec.moc"
