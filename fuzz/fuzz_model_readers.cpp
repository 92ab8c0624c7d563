// Fuzzes the strict JSON model readers. The first input byte picks the model
// ('a' is the first entry of kReaders, 'b' the second, ...; other bytes wrap
// around), the rest is JSON text. A reader may only fail with ModelError; any
// other exception (it escapes, and libFuzzer reports the abort), a crash or a
// sanitizer report is a finding. A model that was read must also write JSON
// that reads back and writes the same text again, since notification payloads
// and stored rows travel as that text.

#include "fuzz_support.h"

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

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

std::optional<QJsonObject> objectOf(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

[[noreturn]] void unreadable(const char *name, const QString &written, const ModelError &error)
{
    fuzzFinding(
        QStringLiteral("%1 cannot read what it wrote, %2: %3").arg(QLatin1String(name), written, error.message()));
}

void compareRewritten(const char *name, const QString &written, const QString &rewritten)
{
    if (rewritten != written) {
        fuzzFinding(
            QStringLiteral("%1 wrote %2, read that back and wrote %3").arg(QLatin1String(name), written, rewritten));
    }
}

template<class T>
void readModel(const char *name, const QByteArray &text)
{
    const std::optional<QJsonObject> json = objectOf(text);
    if (!json)
        return;
    QByteArray written;
    try {
        written = T::fromJson(*json).toJsonText();
    } catch (const ModelError &) {
        return;
    }
    const std::optional<QJsonObject> writtenJson = objectOf(written);
    if (!writtenJson) {
        const QString writtenText = QString::fromUtf8(written);
        fuzzFinding(QStringLiteral("%1 wrote no JSON object: %2").arg(QLatin1String(name), writtenText));
    }
    try {
        const QByteArray rewritten = T::fromJson(*writtenJson).toJsonText();
        compareRewritten(name, QString::fromUtf8(written), QString::fromUtf8(rewritten));
    } catch (const ModelError &error) {
        unreadable(name, QString::fromUtf8(written), error);
    }
}

// The accepted-connection notification payload arrives as a string, not as JSON.
void readAcceptedConnectionString(const char *name, const QByteArray &text)
{
    QString written;
    try {
        written = AcceptedConnection::fromJsonString(QString::fromUtf8(text)).toJsonString();
    } catch (const ModelError &) {
        return;
    }
    try {
        compareRewritten(name, written, AcceptedConnection::fromJsonString(written).toJsonString());
    } catch (const ModelError &error) {
        unreadable(name, written, error);
    }
}

struct Reader {
    const char *name;
    void (*read)(const char *name, const QByteArray &text);
};

// Append only: a seed's first byte names its entry.
constexpr std::array kReaders{
    Reader{"UserProfile", readModel<UserProfile>}, // a
    Reader{"PublicUser", readModel<PublicUser>}, // b
    Reader{"ChatUser", readModel<ChatUser>}, // c
    Reader{"Game", readModel<Game>}, // d
    Reader{"GameSummary", readModel<GameSummary>}, // e
    Reader{"GameWithMatchCount", readModel<GameWithMatchCount>}, // f
    Reader{"PlatformWithGames", readModel<PlatformWithGames>}, // g
    Reader{"Match", readModel<Match>}, // h
    Reader{"ChatMessage", readModel<ChatMessage>}, // i
    Reader{"ChatSummary", readModel<ChatSummary>}, // j
    Reader{"Friendship", readModel<Friendship>}, // k
    Reader{"UserNotification", readModel<UserNotification>}, // l
    Reader{"UserReport", readModel<UserReport>}, // m
    Reader{"BugReport", readModel<BugReport>}, // n
    Reader{"ProfileImages", readModel<ProfileImages>}, // o
    Reader{"OutgoingChatMessage", readModel<OutgoingChatMessage>}, // p
    Reader{"RecipientStatusUpdate", readModel<RecipientStatusUpdate>}, // q
    Reader{"MatchInvitation", readModel<MatchInvitation>}, // r
    Reader{"MatchReadyPayload", readModel<MatchReadyPayload>}, // s
    Reader{"ConnectionRequest", readModel<ConnectionRequest>}, // t
    Reader{"AcceptedConnection", readModel<AcceptedConnection>}, // u
    Reader{"AcceptedConnection string", readAcceptedConnectionString}, // v
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t selector = static_cast<std::uint8_t>(data[0] - 'a');
    const Reader &reader = kReaders[selector % kReaders.size()];
    reader.read(reader.name, fuzzInput(data + 1, size - 1));
    return 0;
}
