#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <stdexcept>

class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keys of the configuration asset.
namespace configkeys {
inline constexpr auto apiUrl = "API_URL";
inline constexpr auto socketsUrl = "SOCKETS_URL";
inline constexpr auto livekitUrl = "LIVEKIT_URL";
inline constexpr auto netbirdUrl = "NETBIRD_URL";
inline constexpr auto rawgApiKey = "RAWG_API_KEY";
// Optional: the game-search API and media hosts (a local backend's stand-in); unset, the public ones.
inline constexpr auto rawgApiUrl = "RAWG_API_URL";
inline constexpr auto rawgMediaUrl = "RAWG_MEDIA_URL";
inline constexpr auto sentryDsn = "SENTRY_DSN";
// The service's web origin: a match's share link is this, "/match/" and the match id.
inline constexpr auto webUrl = "WEB_URL";
} // namespace configkeys

// The configuration asset "assets/.env.prod": key=value lines. It is compiled
// in as the resource ":/assets/.env.prod"; the environment variable
// TERVALIN_ENV_FILE names a file that replaces it (development and tests).
class AppConfig
{
public:
    // Reads the asset. Fails with ConfigError when it cannot be read or holds no key.
    static void load();
    // Replaces the loaded values (tests).
    static void setValues(QHash<QString, QString> values);
    static bool isLoaded();

    // The value of a key; fails with ConfigError when the asset lacks it,
    // so callers fail before sending anything.
    static QString value(const QString &key);
    static bool contains(const QString &key);

    // Parses key=value text. Blank lines and lines starting with '#' are
    // skipped, an optional "export " prefix is dropped, and one pair of
    // matching quotes around a value is removed. Lines without '=' or with an
    // empty key are skipped. Never fails.
    static QHash<QString, QString> parse(const QByteArray &text);
};
