/*
 * Turns a short description of a model's keys into strict-read tests. A ModelShape lists the keys
 * in writer order with their Presence and wrong values; addStrictReadRows applies each rule to the
 * valid fixture, one change per row, and checkStrictReadRow later runs the changed object through
 * the codec registered under the model's name. Call addStrictReadColumns before addStrictReadRows,
 * since rows fill the columns by position. checkRoundTrip uses the same registry to compare
 * written forms and key order. The main macro sets TZ before the application object exists, and
 * POSIX counts offsets west of UTC as positive, so the -3 there means UTC+3.
 */
#pragma once

// Fixtures and table machinery shared by the model tests: one valid JSON
// object per model, a registry that reads and writes a model by name, and the
// generated rows of the strict-read tables.

#include "models/accepted_connection.h"
#include "models/bug_report.h"
#include "models/chat_message.h"
#include "models/chat_summary.h"
#include "models/chat_user.h"
#include "models/connection_request.h"
#include "models/friendship.h"
#include "models/game.h"
#include "models/game_summary.h"
#include "models/game_with_match_count.h"
#include "models/json_read.h"
#include "models/match.h"
#include "models/match_invitation.h"
#include "models/match_ready_payload.h"
#include "models/model_error.h"
#include "models/outgoing_chat_message.h"
#include "models/platform_with_games.h"
#include "models/profile_images.h"
#include "models/public_user.h"
#include "models/recipient_status_update.h"
#include "models/user_notification.h"
#include "models/user_profile.h"
#include "models/user_report.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <map>

namespace fixtures {

// Like the other fixtures, this builds a fresh object on each call, so a test can change its copy
// without affecting other rows. The platform ids must be ones the model accepts; wrong::platform,
// for instance, treats 3 as unknown.
inline QJsonObject userProfile()
{
    return {{"_id", "u1"},
            {"name", "Ana"},
            {"username", "ana"},
            {"email", "ana@example.test"},
            {"platforms", QJsonArray{4, 187}},
            {"image", "https://img.example.test/a.jpg"},
            {"thumb", "https://img.example.test/a_t.jpg"},
            {"notifications", 3},
            {"availability", 1},
            {"subscription_status", 2}};
}

inline QJsonObject publicUser()
{
    return {{"_id", "u2"},      {"name", "Bruno"}, {"username", "bruno"},     {"thumb", "t.jpg"},
            {"image", "i.jpg"}, {"connection", 3}, {"subscription_status", 1}};
}

inline QJsonObject chatUser()
{
    return {{"_id", "u3"}, {"name", "Carla"}, {"thumb", "c.jpg"}, {"username", "carla"}};
}

inline QJsonObject game()
{
    return {{"_id", "g1"},
            {"name", "Rocket League"},
            {"slug", "rocket-league"},
            {"gameId", 11859},
            {"background", "https://media.example.test/rl.jpg"},
            {"screenshots", QJsonArray{"s1.jpg", "s2.jpg"}},
            {"description", "Cars and a ball."},
            {"platforms", QJsonArray{4, 186}}};
}

inline QJsonObject gameSummary()
{
    return {{"_id", "g2"}, {"name", "Portal 2"}, {"background", "p2.jpg"}, {"slug", "portal-2"}, {"gameId", 4200}};
}

inline QJsonObject gameWithMatchCount()
{
    return {{"_id", "g3"}, {"count", 12}, {"name", "Halo"}, {"background", "halo.jpg"}, {"slug", "halo"}};
}

inline QJsonObject platformWithGames()
{
    // The second game is the first with another id and no background, so the list covers an entry
    // with the key and one without it.
    QJsonObject second = gameWithMatchCount();
    second.insert("_id", "g4");
    second.remove("background");
    return {{"platform", 1}, {"games", QJsonArray{gameWithMatchCount(), second}}};
}

inline QJsonObject match()
{
    return {{"_id", "m1"},
            {"game", "g1"},
            {"platform", 80},
            {"date", "2024-05-01T18:30:00.000Z"},
            {"user", "u1"},
            {"inviteds", QJsonArray{"u2", "u3"}},
            {"title", "Friday night"},
            {"description", "Casual games"},
            {"duration", 90},
            {"joined", QJsonArray{"u1"}},
            {"private", true},
            {"tournament", "t1"},
            {"status", 1},
            {"createdAt", "2024-04-20T09:15:30.250Z"},
            {"lanEnabled", true},
            {"blockedUsers", QJsonArray{"u9"}},
            {"updatedAt", "2024-04-21T10:00:00.000Z"}};
}

inline QJsonObject chatMessage()
{
    // The content holds escaped quotes and a non-ASCII letter, so the written text has to escape
    // the quotes and topLevelKeys has to step over them without ending the string early.
    return {{"id", "c1"},
            {"status", 2},
            {"content", "Hi \"there\" \u00e9"},
            {"type", 2},
            {"conversation", "m1"},
            {"creator", "u1"},
            {"date", "2024-05-01T18:31:02.123Z"},
            {"updatedAt", "2024-05-01T18:32:00.000Z"}};
}

inline QJsonObject chatSummary()
{
    // Nests the chatMessage fixture, so the keys of the inner message also appear in the text
    // form; topLevelKeys must leave them out.
    return {{"_id", "f1"}, {"unreadCount", 4}, {"message", chatMessage()}};
}

inline QJsonObject friendship()
{
    return {{"createdAt", "2024-03-02T08:00:00.000Z"}, {"_id", "f1"}, {"user1", "u1"}, {"user2", "u2"}, {"status", 0}};
}

inline QJsonObject userNotification()
{
    return {{"_id", "n1"},           {"user", "u1"},     {"type", 2},
            {"title", "Invitation"}, {"thumb", "n.jpg"}, {"sender", "u2"},
            {"path", "/match/m1"},   {"read", false},    {"date", "2024-05-01T12:00:00.000Z"}};
}

inline QJsonObject userReport()
{
    return {{"type", 1},        {"user", "u1"},
            {"to", "u2"},       {"description", "Rude"},
            {"media", "r.png"}, {"date", "2024-05-02T07:00:00.000Z"},
            {"status", 0},      {"_id", "r1"}};
}

inline QJsonObject bugReport()
{
    return {{"type", 1},
            {"user", "u1"},
            {"description", "Crash"},
            {"media", "b.png"},
            {"date", "2024-05-03T07:00:00.000Z"},
            {"status", 3},
            {"_id", "b1"}};
}

inline QJsonObject profileImages()
{
    return {{"thumb", "t.jpg"}, {"image", "i.jpg"}};
}

inline QJsonObject outgoingChatMessage()
{
    return {{"id", "7f0c2a52-1f0e-4c1b-9a7e-2b1d5c3e4f60"}, {"conversation", "f1"}, {"content", "gg"}, {"type", 0}};
}

inline QJsonObject recipientStatusUpdate()
{
    return {{"id", "c1"}, {"status", 2}};
}

inline QJsonObject matchInvitation()
{
    return {{"name", "Friday night"}, {"url", "/match/m1"}, {"match", "m1"}, {"user", "u2"}, {"img", "cover.jpg"}};
}

inline QJsonObject matchReadyPayload()
{
    return {{"title", "Friday night"}, {"match", "m1"}};
}

inline QJsonObject connectionRequest()
{
    return {{"sender", "u2"},
            {"receiver", "u1"},
            {"status", 1},
            {"createdAt", "2024-03-01T08:00:00.000Z"},
            {"updatedAt", "2024-03-02T08:00:00.000Z"},
            {"_id", "q1"}};
}

inline QJsonObject acceptedConnection()
{
    return {{"friendship", friendship()}, {"request", connectionRequest()}};
}

} // namespace fixtures

// Takes the object by value, so the caller's fixture stays as it was. An existing key is replaced
// and a new one is added. Passing QJsonValue::Null keeps the key with a null value, which is a
// different case from withoutKey.
inline QJsonObject withValue(QJsonObject json, const QString &key, const QJsonValue &value)
{
    json.insert(key, value);
    return json;
}

// Removing a key that is not there changes nothing, so a "missing" row only tests something if the
// valid fixture holds that key.
inline QJsonObject withoutKey(QJsonObject json, const QString &key)
{
    json.remove(key);
    return json;
}

// Reads a model from JSON and writes it back, by model name.
struct ModelCodec {
    // Builds the valid object anew on each call.
    std::function<QJsonObject()> valid;
    // Goes through the QJsonObject form. QJsonObject keeps its keys sorted, so this result cannot
    // show the order in which the writer put them.
    std::function<QJsonObject(const QJsonObject &)> readWrite;
    // Goes through the text form, where the writer's key order can be seen; checkRoundTrip needs
    // it for that.
    std::function<QByteArray(const QJsonObject &)> readWriteText;
};

// T needs a static fromJson that takes a QJsonObject, and toJson and toJsonText on the result.
// Both lambdas let errors from fromJson pass through, which is how checkStrictReadRow gets to see
// them.
template<class T>
ModelCodec codecOf(QJsonObject (*valid)())
{
    return ModelCodec{valid, [](const QJsonObject &json) { return T::fromJson(json).toJson(); },
                      [](const QJsonObject &json) { return T::fromJson(json).toJsonText(); }};
}

// The names here are the ones ModelShape::model and checkRoundTrip must use. A new model needs an
// entry before any shape can refer to it.
inline const std::map<QString, ModelCodec> &modelCodecs()
{
    // Built on the first call and kept until the program ends, so references handed out by
    // codecNamed stay valid.
    static const std::map<QString, ModelCodec> codecs{
        {"UserProfile", codecOf<UserProfile>(fixtures::userProfile)},
        {"PublicUser", codecOf<PublicUser>(fixtures::publicUser)},
        {"ChatUser", codecOf<ChatUser>(fixtures::chatUser)},
        {"Game", codecOf<Game>(fixtures::game)},
        {"GameSummary", codecOf<GameSummary>(fixtures::gameSummary)},
        {"GameWithMatchCount", codecOf<GameWithMatchCount>(fixtures::gameWithMatchCount)},
        {"PlatformWithGames", codecOf<PlatformWithGames>(fixtures::platformWithGames)},
        {"Match", codecOf<Match>(fixtures::match)},
        {"ChatMessage", codecOf<ChatMessage>(fixtures::chatMessage)},
        {"ChatSummary", codecOf<ChatSummary>(fixtures::chatSummary)},
        {"Friendship", codecOf<Friendship>(fixtures::friendship)},
        {"UserNotification", codecOf<UserNotification>(fixtures::userNotification)},
        {"UserReport", codecOf<UserReport>(fixtures::userReport)},
        {"BugReport", codecOf<BugReport>(fixtures::bugReport)},
        {"ProfileImages", codecOf<ProfileImages>(fixtures::profileImages)},
        {"OutgoingChatMessage", codecOf<OutgoingChatMessage>(fixtures::outgoingChatMessage)},
        {"RecipientStatusUpdate", codecOf<RecipientStatusUpdate>(fixtures::recipientStatusUpdate)},
        {"MatchInvitation", codecOf<MatchInvitation>(fixtures::matchInvitation)},
        {"MatchReadyPayload", codecOf<MatchReadyPayload>(fixtures::matchReadyPayload)},
        {"ConnectionRequest", codecOf<ConnectionRequest>(fixtures::connectionRequest)},
        {"AcceptedConnection", codecOf<AcceptedConnection>(fixtures::acceptedConnection)},
    };
    return codecs;
}

// An unknown name makes at() throw std::out_of_range. That is not a ModelError, so
// checkStrictReadRow does not take it for a failed read.
inline const ModelCodec &codecNamed(const QString &model)
{
    return modelCodecs().at(model);
}

// Class name of a model read error, for table comparisons.
inline QString errorClassName(const ModelError &error)
{
    // The first matching cast wins, and dynamic_cast also accepts derived classes. If one of these
    // classes is ever derived from another, the derived one must be tested first, or it would be
    // reported under its base's name.
    if (dynamic_cast<const ModelTypeError *>(&error))
        return QStringLiteral("ModelTypeError");
    if (dynamic_cast<const ModelStateError *>(&error))
        return QStringLiteral("ModelStateError");
    if (dynamic_cast<const ModelArgumentError *>(&error))
        return QStringLiteral("ModelArgumentError");
    if (dynamic_cast<const ModelRangeError *>(&error))
        return QStringLiteral("ModelRangeError");
    if (dynamic_cast<const ModelFormatError *>(&error))
        return QStringLiteral("ModelFormatError");
    // Reached by a plain ModelError and by any subclass not listed above, so a new error class
    // needs its own test here before tables can name it.
    return QStringLiteral("ModelError");
}

// Keys of the outermost object of compact JSON text, in text order.
inline QStringList topLevelKeys(const QByteArray &text)
{
    // Scans byte by byte, tracking nesting depth and whether the next string is a key. For
    // {"a":{"b":1},"c":[2]} the first brace expects a key and takes "a"; the inner brace raises
    // the depth to 2, so "b" is passed over; the comma back at depth 1 expects a key again and
    // takes "c". The result is a, c. The text must be valid JSON with an object at its root.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool expectKey = false;
    qsizetype stringStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // Inside a string, braces, brackets and commas are plain content, so this branch handles
        // the byte and skips the structure checks below. UTF-8 bytes of non-ASCII letters never
        // equal an ASCII quote or backslash, so scanning by byte is enough.
        if (inString) {
            // The byte after a backslash is consumed whatever it is. An escaped quote therefore
            // does not end the string, while a quote after an escaped backslash does.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                // Only a string read while a key is expected is recorded. Clearing the flag
                // afterwards keeps the value that follows, which may be a string too, out of the
                // list.
                if (expectKey) {
                    // stringStart is at the opening quote and i at the closing one, so both quotes
                    // are included. For {"id":1} they are 1 and 4, which gives the four bytes "id"
                    // with its quotes.
                    const QByteArray quoted = text.mid(stringStart, i - stringStart + 1);
                    // Lets the JSON parser decode any escapes in the key. The array brackets are
                    // there because a JSON document in Qt has an array or an object at its root,
                    // not a bare string.
                    keys << QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString();
                    expectKey = false;
                }
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            stringStart = i;
        } else if (c == '{' || c == '[') {
            ++depth;
            // Opening anything deeper than the root also clears the flag, so strings in nested
            // objects and arrays are not taken for keys.
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// How a key of a model is read, for the generated strict-read rows.
enum class Presence {
    // Both cases expect a ModelTypeError that names the key.
    required, // missing or null fails
    // The written object must still contain the key; leaving it out fails the row.
    optional, // missing or null reads as none and writes null
    // The rows check only that the read succeeds, not which default it gives.
    defaulted, // missing reads as a default, null fails
    // Entries in wrongValues still expect an error for such a key, so its list has to stay empty.
    fallback, // an enumeration with a fallback: never fails
};

// A wrong value for a key, with the error class it must raise.
struct WrongValue {
    // Becomes the end of the row name, so it should differ from the other labels of the same key
    // and from "missing" and "null".
    const char *label;
    QJsonValue value;
    // Compared as text with the result of errorClassName, so it must be spelled exactly as there.
    const char *errorClass;
};

struct KeyRule {
    const char *key;
    Presence presence;
    // Kinds of value to refuse, usually one of the lists in namespace wrong. Missing and null are
    // not listed here, because presence already produces those rows.
    QList<WrongValue> wrongValues;
};

struct ModelShape {
    // Must be a name in modelCodecs.
    const char *model;
    QList<KeyRule> keys; // in writer order
};

namespace wrong {

inline QList<WrongValue> text()
{
    return {{"number", 42, "ModelTypeError"},
            {"boolean", true, "ModelTypeError"},
            {"array", QJsonArray{"a"}, "ModelTypeError"}};
}

// None of these may be converted silently. 4294967296 is 2 to the power 32: it is a whole number,
// so unlike 1.5 it has to be refused for its size.
inline QList<WrongValue> integer()
{
    return {{"fraction", 1.5, "ModelTypeError"},
            {"digits as text", "7", "ModelTypeError"},
            {"boolean", true, "ModelTypeError"},
            {"beyond 32 bits", 4294967296.0, "ModelTypeError"}};
}

inline QList<WrongValue> boolean()
{
    return {{"number", 1, "ModelTypeError"}, {"text", "true", "ModelTypeError"}};
}

// The element cases start with a good "a" and put the bad element second, so a reader that checks
// only the first element fails them.
inline QList<WrongValue> textList()
{
    return {{"text", "a", "ModelTypeError"},
            {"number element", QJsonArray{"a", 1}, "ModelTypeError"},
            {"null element", QJsonArray{"a", QJsonValue::Null}, "ModelTypeError"},
            {"object", QJsonObject{}, "ModelTypeError"}};
}

inline QList<WrongValue> intList()
{
    return {{"number", 4, "ModelTypeError"},
            {"text element", QJsonArray{4, "21"}, "ModelTypeError"},
            {"fraction element", QJsonArray{4, 1.5}, "ModelTypeError"}};
}

// Separates two failures: a value that is not text is a type error, while text that does not give
// a date is a format error. Empty text belongs to the second kind and does not count as missing.
inline QList<WrongValue> dateTime()
{
    return {{"epoch number", 1714559400000.0, "ModelTypeError"},
            {"not ISO-8601", "yesterday", "ModelFormatError"},
            {"month 13", "2024-13-01T00:00:00Z", "ModelFormatError"},
            {"empty text", "", "ModelFormatError"}};
}

inline QList<WrongValue> object()
{
    return {{"text", "x", "ModelTypeError"}, {"array", QJsonArray{}, "ModelTypeError"}};
}

inline QList<WrongValue> objectList()
{
    // An element that does not read is dropped alone (readableElementsOfANestedList), so only
    // a value that is no list fails the whole model.
    return {{"object", QJsonObject{}, "ModelTypeError"}, {"text", "x", "ModelTypeError"}};
}

// A number of the right kind but with an unknown id is a state error; "4" is refused as a type
// error even though 4 is a known id.
inline QList<WrongValue> platform()
{
    return {{"digits as text", "4", "ModelTypeError"},
            {"fraction", 4.5, "ModelTypeError"},
            {"unknown id", 3, "ModelStateError"}};
}

// The good id 4 comes first in both element cases, so the error has to come from checking the
// whole list.
inline QList<WrongValue> platformList()
{
    return {{"unknown id element", QJsonArray{4, 3}, "ModelStateError"},
            {"text element", QJsonArray{4, "186"}, "ModelTypeError"},
            {"number", 4, "ModelTypeError"}};
}

// For enumerations read by position. Index 7 must be out of range, so the list fits enumerations
// with at most seven values, 0 to 6.
inline QList<WrongValue> enumAtIndex()
{
    return {{"index out of range", 7, "ModelRangeError"},
            {"negative index", -1, "ModelRangeError"},
            {"digits as text", "1", "ModelTypeError"},
            {"fraction", 0.5, "ModelTypeError"}};
}

// For enumerations read by comparing the value with each known index. Text and fractions simply
// match nothing, so they give a ModelStateError here where enumAtIndex expects a ModelTypeError.
// The list does not fit an enumeration that has a value at index 3.
inline QList<WrongValue> enumMatching()
{
    return {{"no matching index", 3, "ModelStateError"},
            {"digits as text", "1", "ModelStateError"},
            {"fraction", 1.5, "ModelStateError"}};
}

} // namespace wrong

inline void addStrictReadColumns()
{
    // Each row streams its values in this order and with these exact types. checkStrictReadRow
    // fetches them by name, so a renamed column has to be renamed there too.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("errorClass"); // empty: the read succeeds
    QTest::addColumn<QString>("mentions"); // text the error message must hold
    QTest::addColumn<QString>("writtenNull"); // key the writer must write as null, or empty
}

// Generates, per model: the valid object, extra keys, and for every key the
// missing, null and wrong-kind cases its presence calls for.
inline void addStrictReadRows(const QList<ModelShape> &shapes)
{
    for (const ModelShape &shape : shapes) {
        const QString model = QLatin1String(shape.model);
        const QJsonObject valid = codecNamed(model).valid();
        // Starts a row and fills its first column, leaving four values for the caller to stream.
        // The explicit reference return type is needed because deduction would drop the reference
        // and try to copy the QTestData.
        const auto row = [&model](const QString &name) -> QTestData & {
            return QTest::newRow(qPrintable(model + QStringLiteral(": ") + name)) << model;
        };
        row(QStringLiteral("valid")) << valid << QString() << QString() << QString();
        // Strict reading applies to known keys only: an unknown object and an unknown number must
        // both be ignored.
        row(QStringLiteral("extra keys ignored"))
            << withValue(withValue(valid, "extra", QJsonObject{{"x", 1}}), "__v", 0) << QString() << QString()
            << QString();
        for (const KeyRule &key : shape.keys) {
            const QString name = QLatin1String(key.key);
            // The quotes make the match exact. An error about "username" does not satisfy a row
            // for "name", because the opening quote has to stand right before the n.
            const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
            const QString typeError = QStringLiteral("ModelTypeError");
            switch (key.presence) {
            case Presence::required:
                row(name + QStringLiteral(" missing")) << withoutKey(valid, name) << typeError << quoted << QString();
                row(name + QStringLiteral(" null"))
                    << withValue(valid, name, QJsonValue::Null) << typeError << quoted << QString();
                break;
            case Presence::optional:
                // The last column carries the key name, which makes checkStrictReadRow look for a
                // null under that key in the written object.
                row(name + QStringLiteral(" missing")) << withoutKey(valid, name) << QString() << QString() << name;
                row(name + QStringLiteral(" null"))
                    << withValue(valid, name, QJsonValue::Null) << QString() << QString() << name;
                break;
            case Presence::defaulted:
                row(name + QStringLiteral(" missing"))
                    << withoutKey(valid, name) << QString() << QString() << QString();
                row(name + QStringLiteral(" null"))
                    << withValue(valid, name, QJsonValue::Null) << typeError << quoted << QString();
                break;
            case Presence::fallback:
                row(name + QStringLiteral(" missing"))
                    << withoutKey(valid, name) << QString() << QString() << QString();
                row(name + QStringLiteral(" null"))
                    << withValue(valid, name, QJsonValue::Null) << QString() << QString() << QString();
                // Even a value of the wrong kind must read without an error, since the fallback
                // takes over.
                row(name + QStringLiteral(" text"))
                    << withValue(valid, name, "1") << QString() << QString() << QString();
                break;
            }
            // Runs for every presence. An entry labelled "fraction" under the key "count" of
            // GameWithMatchCount would give the row "GameWithMatchCount: count fraction". The
            // message must name the key even when the bad value is an element inside its list.
            for (const WrongValue &wrongValue : key.wrongValues) {
                row(name + QStringLiteral(" ") + QLatin1String(wrongValue.label))
                    << withValue(valid, name, wrongValue.value) << QString::fromLatin1(wrongValue.errorClass) << quoted
                    << QString();
            }
        }
    }
}

// Runs one generated row.
inline void checkStrictReadRow()
{
    QFETCH(QString, model);
    QFETCH(QJsonObject, json);
    QFETCH(QString, errorClass);
    QFETCH(QString, mentions);
    QFETCH(QString, writtenNull);
    try {
        const QJsonObject written = codecNamed(model).readWrite(json);
        // Reaching this line means nothing was thrown, so a row that expects an error fails here.
        QVERIFY2(errorClass.isEmpty(), qPrintable(QStringLiteral("read succeeded, expected ") + errorClass));
        if (!writtenNull.isEmpty()) {
            // Checked apart from the value, so the report tells a key that was left out from one
            // written with something other than null.
            QVERIFY(written.contains(writtenNull));
            QVERIFY(written.value(writtenNull).isNull());
        }
    } catch (const ModelError &error) {
        // A row without an expected class must not throw; the message is shown so the cause can be
        // read from the test log.
        QVERIFY2(!errorClass.isEmpty(), qPrintable(QStringLiteral("unexpected failure: ") + error.message()));
        // The error is caught by reference, which keeps its real class for errorClassName to find.
        QCOMPARE(errorClassName(error), errorClass);
        QVERIFY2(error.message().contains(mentions), qPrintable(error.message()));
    }
}

// Reads the valid fixture, writes it, reads the result and writes again: the
// two written forms are equal, the text form holds the same object, and its
// keys come in the writer's order.
inline void checkRoundTrip(const QString &model, const QStringList &writerKeys)
{
    const ModelCodec &codec = codecNamed(model);
    const QJsonObject first = codec.readWrite(codec.valid());
    const QJsonObject second = codec.readWrite(first);
    // Compares the two written forms, not the fixture, because writing may add keys: an optional
    // key missing from the input comes back as null. A failed check returns from this helper only,
    // so the calling test goes on to its next statement.
    QCOMPARE(second, first);
    const QByteArray text = codec.readWriteText(codec.valid());
    QCOMPARE(QJsonDocument::fromJson(text).object(), first);
    // Needed besides the comparison above, because equality of QJsonObject says nothing about key
    // order.
    QCOMPARE(topLevelKeys(text), writerKeys);
}

// Gives the shape's keys in their listed order, in the form checkRoundTrip takes as writerKeys, so
// one shape can serve both kinds of test.
inline QStringList keysOf(const ModelShape &shape)
{
    QStringList keys;
    for (const KeyRule &key : shape.keys)
        keys << QLatin1String(key.key);
    return keys;
}

// A main that puts the process in a zone three hours east of UTC (no DST), so
// local and UTC values differ in every test.
#define TERVALIN_MODELS_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("TZ", "TVL-3");                                                                                        \
        QCoreApplication app(argc, argv);                                                                              \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
