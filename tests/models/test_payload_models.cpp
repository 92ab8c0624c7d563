/*
 * Tests the payload models, first through checks shared by all of them and then through cases of
 * their own. One table lists each model's keys, and both the strict-read rows and the round-trip
 * rows are built from it. Most other tests take a valid fixture, change or drop a key, read the
 * model and compare the value, the error or the JSON written back. Enum integers outside their
 * list do not fail alike: the message type raises ModelArgumentError, while the two status fields
 * raise ModelRangeError.
 */
#include "model_test_support.h"

#include <QTest>

namespace {

using P = Presence;

// Each entry gives a key, its presence rule and a value of the wrong kind for it. The status of
// ConnectionRequest has no wrong value because unreadable input there falls back to pending
// instead of failing. A key added to a model belongs here too, since both shared checks draw on
// this table.
const QList<ModelShape> &payloadShapes()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // for each caller.
    static const QList<ModelShape> shapes{
        {"OutgoingChatMessage",
         {{"id", P::required, wrong::text()},
          {"conversation", P::required, wrong::text()},
          {"content", P::required, wrong::text()},
          {"type", P::required, wrong::integer()}}},
        {"RecipientStatusUpdate", {{"id", P::required, wrong::text()}, {"status", P::required, wrong::enumAtIndex()}}},
        {"MatchInvitation",
         {{"name", P::required, wrong::text()},
          {"url", P::required, wrong::text()},
          {"match", P::required, wrong::text()},
          {"img", P::optional, wrong::text()},
          {"user", P::required, wrong::text()}}},
        {"MatchReadyPayload", {{"title", P::required, wrong::text()}, {"match", P::required, wrong::text()}}},
        {"ConnectionRequest",
         {{"sender", P::required, wrong::text()},
          {"receiver", P::required, wrong::text()},
          {"status", P::fallback, {}},
          {"createdAt", P::required, wrong::dateTime()},
          {"updatedAt", P::required, wrong::dateTime()},
          {"_id", P::required, wrong::text()}}},
        {"AcceptedConnection",
         {{"friendship", P::required, wrong::object()}, {"request", P::required, wrong::object()}}},
    };
    return shapes;
}

} // namespace

class TestPayloadModels : public QObject
{
    Q_OBJECT

private slots:
    void strictRead_data()
    {
        // QTest needs the columns declared before a row is added, so this call has to come first.
        addStrictReadColumns();
        addStrictReadRows(payloadShapes());
    }

    void strictRead() { checkStrictReadRow(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("writerKeys");
        // The model name serves both as the row tag and as the value that tells checkRoundTrip
        // which model to use, and the shape's keys become the expected writer keys.
        for (const ModelShape &shape : payloadShapes())
            QTest::newRow(shape.model) << QString::fromLatin1(shape.model) << keysOf(shape);
    }

    void roundTrip()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, writerKeys);
        checkRoundTrip(model, writerKeys);
    }

    void outgoingMessageType_data()
    {
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<int>("expected"); // -1: fails
        // An empty class name marks a row that must read successfully; outgoingMessageType()
        // relies on this in both of its branches.
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 user") << QJsonValue(0) << 0 << QString() << QString();
        QTest::newRow("1 group") << QJsonValue(1) << 1 << QString() << QString();
        QTest::newRow("2 match") << QJsonValue(2) << 2 << QString() << QString();
        QTest::newRow("2.0 match") << QJsonValue(2.0) << 2 << QString() << QString();
        // clang-format off
        QTest::newRow("3") << QJsonValue(3) << -1 << "ModelArgumentError"
                           << "Invalid ChatMessageType integer value: 3";
        // Negative integers fail with the same class and wording as those past the end, and the
        // message repeats the offending number.
        QTest::newRow("-1") << QJsonValue(-1) << -1 << "ModelArgumentError"
                            << "Invalid ChatMessageType integer value: -1";
        // clang-format on
    }

    void outgoingMessageType()
    {
        QFETCH(QJsonValue, type);
        QFETCH(int, expected);
        QFETCH(QString, errorClass);
        QFETCH(QString, message);
        // Only the type differs from the valid fixture, so a failure can be traced to that key.
        const QJsonObject json = withValue(fixtures::outgoingChatMessage(), "type", type);
        try {
            const OutgoingChatMessage outgoing = OutgoingChatMessage::fromJson(json);
            // Fails the row when an error was expected but the read went through.
            QVERIFY2(errorClass.isEmpty(), "read succeeded");
            QCOMPARE(enumIndex(outgoing.type), expected);
            // The fallback of -1 makes a missing or non-numeric type in the output differ from
            // each valid index.
            QCOMPARE(outgoing.toJson().value("type").toInt(-1), expected);
        } catch (const ModelError &error) {
            // A row that should succeed has an empty errorClass, so an unexpected ModelError fails
            // on this comparison.
            QCOMPARE(errorClassName(error), errorClass);
            QCOMPARE(error.message(), message);
        }
    }

    void recipientStatus_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<int>("expected"); // -1: fails
        QTest::newRow("0 sent") << QJsonValue(0) << 0;
        QTest::newRow("2 read") << QJsonValue(2) << 2;
        // The last accepted index is 3 here, whereas the status of ConnectionRequest ends at 2.
        QTest::newRow("3 deleted") << QJsonValue(3) << 3;
        QTest::newRow("4") << QJsonValue(4) << -1;
        QTest::newRow("-1") << QJsonValue(-1) << -1;
    }

    void recipientStatus()
    {
        QFETCH(QJsonValue, status);
        QFETCH(int, expected);
        const QJsonObject json = withValue(fixtures::recipientStatusUpdate(), "status", status);
        if (expected < 0) {
            // Unlike the outgoing message type, a status outside the list raises ModelRangeError.
            QVERIFY_THROWS_EXCEPTION(ModelRangeError, RecipientStatusUpdate::fromJson(json));
            return;
        }
        const RecipientStatusUpdate update = RecipientStatusUpdate::fromJson(json);
        QCOMPARE(update.id, QStringLiteral("c1"));
        QCOMPARE(enumIndex(update.status), expected);
        // Comparing the raw bytes fixes the key order and the compact form; for status 2 the text
        // is {"id":"c1","status":2}.
        QCOMPARE(update.toJsonText(), QStringLiteral("{\"id\":\"c1\",\"status\":%1}").arg(expected).toUtf8());
    }

    // The status is read through its decimal text: numbers and digit texts
    // count, anything else is pending, an integer outside the list fails.
    void connectionRequestStatus_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("expected"); // -1: fails
        const auto with
            = [](const QJsonValue &status) { return withValue(fixtures::connectionRequest(), "status", status); };
        QTest::newRow("number 1") << with(1) << 1;
        // The decimal text of 2.0 is "2", so a whole double reads like an integer.
        QTest::newRow("number 2.0") << with(2.0) << 2;
        // clang-format off
        QTest::newRow("text 2") << with("2") << 2;
        QTest::newRow("text 0") << with("0") << 0;
        // Surrounding spaces and a leading plus sign do not stop a text from counting as an
        // integer.
        QTest::newRow("text with spaces") << with(" 1 ") << 1;
        QTest::newRow("text +1") << with("+1") << 1;
        QTest::newRow("absent") << withoutKey(fixtures::connectionRequest(), "status") << 0;
        QTest::newRow("null") << with(QJsonValue::Null) << 0;
        // Status names are not recognised, so even "accepted" gives pending and not the accepted
        // status.
        QTest::newRow("words") << with("accepted") << 0;
        QTest::newRow("empty text") << with("") << 0;
        // A fraction is not cut down to 1; its text is no integer, so it counts as pending.
        QTest::newRow("fraction") << with(1.5) << 0;
        QTest::newRow("fraction text") << with("1.5") << 0;
        QTest::newRow("boolean") << with(true) << 0;
        QTest::newRow("object") << with(QJsonObject{{"v", 1}}) << 0;
        // This does not fit in 64 bits and so does not parse as an integer, which makes it
        // pending, while the small but unlisted 3 below throws.
        QTest::newRow("digits beyond 64 bits") << with("99999999999999999999") << 0;
        QTest::newRow("number 3") << with(3) << -1;
        QTest::newRow("text 3") << with("3") << -1;
        QTest::newRow("number -1") << with(-1) << -1;
        // clang-format on
    }

    void connectionRequestStatus()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, expected);
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(ModelRangeError, ConnectionRequest::fromJson(json));
            return;
        }
        const ConnectionRequest request = ConnectionRequest::fromJson(json);
        QCOMPARE(enumIndex(request.status), expected);
        // The status is written as a number even when it was read from text: toInt gives -1 for a
        // JSON string, which would fail here.
        QCOMPARE(request.toJson().value("status").toInt(-1), expected);
    }

    void connectionRequestDatesAreWrittenAsHeld()
    {
        QJsonObject json = fixtures::connectionRequest();
        // 11:00 at +03:00 is 08:00 UTC; the offset itself is not kept, and the date is held and
        // written as UTC.
        json.insert("updatedAt", "2024-03-02T11:00:00.000+03:00");
        // With no zone designator this stays a local time, so it must be written back as the same
        // wall time without a Z. Converting it to UTC would change the text.
        json.insert("createdAt", "2024-03-01T08:00:00");
        const ConnectionRequest request = ConnectionRequest::fromJson(json);
        QCOMPARE(request.updatedAt, QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::UTC));
        QCOMPARE(request.createdAt.timeSpec(), Qt::LocalTime);
        const QJsonObject written = request.toJson();
        QCOMPARE(written.value("updatedAt").toString(), QStringLiteral("2024-03-02T08:00:00.000Z"));
        QCOMPARE(written.value("createdAt").toString(), QStringLiteral("2024-03-01T08:00:00.000"));
    }

    // An absent image is allowed and leaves img empty, yet the writer still emits the key with
    // null instead of leaving it out.
    void matchInvitationWithoutImage()
    {
        const MatchInvitation invitation = MatchInvitation::fromJson(withoutKey(fixtures::matchInvitation(), "img"));
        QVERIFY(!invitation.img);
        QCOMPARE(invitation.user, QStringLiteral("u2"));
        QCOMPARE(
            invitation.toJsonText(),
            QByteArray(
                "{\"name\":\"Friday night\",\"url\":\"/match/m1\",\"match\":\"m1\",\"img\":null,\"user\":\"u2\"}"));
    }

    // Goes from fixture to model to text and back, so it covers the string entry points as well as
    // the two nested objects.
    void acceptedConnectionTextRoundTrip()
    {
        const AcceptedConnection original = AcceptedConnection::fromJson(fixtures::acceptedConnection());
        const QString text = original.toJsonString();
        const AcceptedConnection back = AcceptedConnection::fromJsonString(text);
        QCOMPARE(back.friendship.createdAt, original.friendship.createdAt);
        QCOMPARE(back.friendship.id, original.friendship.id);
        QCOMPARE(back.friendship.user1, original.friendship.user1);
        QCOMPARE(back.friendship.user2, original.friendship.user2);
        // The statuses are compared with fixed values, not with the original, so a status misread
        // the same way both times is still caught.
        QCOMPARE(back.friendship.status, FriendshipStatus::alive);
        QCOMPARE(back.request.sender, original.request.sender);
        QCOMPARE(back.request.receiver, original.request.receiver);
        QCOMPARE(back.request.status, ConnectionRequestStatus::accepted);
        QCOMPARE(back.request.createdAt, original.request.createdAt);
        QCOMPARE(back.request.updatedAt, original.request.updatedAt);
        QCOMPARE(back.request.id, original.request.id);
        // Writing the second model must give identical text, which also catches a written field
        // that the comparisons above leave out.
        QCOMPARE(back.toJsonString(), text);
        // Pins the key order at the start of the text: friendship comes first, and createdAt
        // precedes _id inside it.
        QVERIFY(text.startsWith("{\"friendship\":{\"createdAt\":\"2024-03-02T08:00:00.000Z\",\"_id\":\"f1\","));
    }

    void acceptedConnectionRejectsBadText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("mentions");
        // clang-format off
        QTest::newRow("empty") << "" << "ModelFormatError" << "not JSON";
        QTest::newRow("not JSON") << "{friendship:" << "ModelFormatError" << "not JSON";
        // This is valid JSON, but the top level must be an object, so it is still a format error
        // and not a type error.
        QTest::newRow("array") << "[1,2]" << "ModelFormatError" << "object";
        // Every string contains the empty string, so this row checks the error class alone.
        QTest::newRow("text") << "\"x\"" << "ModelFormatError" << "";
        // The text parses as an object, so the failure moves on to the field readers and names the
        // first missing key.
        QTest::newRow("empty object") << "{}" << "ModelTypeError" << "\"friendship\"";
        // An error inside a nested object is prefixed with the outer key, so the message gives the
        // path to the bad field.
        QTest::newRow("request lacks updatedAt")
            << QString::fromUtf8(QJsonDocument(withValue(fixtures::acceptedConnection(), "request",
                                                         // clang-format on
                                                         withoutKey(fixtures::connectionRequest(), "updatedAt")))
                                     .toJson())
            << "ModelTypeError"
            << "in \"request\": key \"updatedAt\" is missing";
    }

    void acceptedConnectionRejectsBadText()
    {
        QFETCH(QString, text);
        QFETCH(QString, errorClass);
        QFETCH(QString, mentions);
        try {
            AcceptedConnection::fromJsonString(text);
            QFAIL("read succeeded");
        } catch (const ModelError &error) {
            QCOMPARE(errorClassName(error), errorClass);
            QVERIFY2(error.message().contains(mentions), qPrintable(error.message()));
        }
    }
};

TERVALIN_MODELS_TEST_MAIN(TestPayloadModels)
#include "test_payload_models.moc"
