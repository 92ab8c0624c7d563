/*
 * Holds the configuration as one process-wide map, which load() or setValues() fills and value()
 * and contains() read. load() replaces the map only after reading and parsing succeed, so a failed
 * load leaves earlier values in place. No lock guards the map: fill it before other threads read
 * it.
 */
#include "platform/app_config.h"

#include "platform/app_log.h"

#include <QFile>

#include <optional>

namespace {

// An unset optional means not loaded, which differs from an empty map: setValues({}) counts as
// loaded.
std::optional<QHash<QString, QString>> &loadedValues()
{
    static std::optional<QHash<QString, QString>> values;
    return values;
}

bool isValidKey(QStringView key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-'))
            return false;
    }
    return true;
}

} // namespace

void AppConfig::load()
{
    // A variable that is set but empty counts as unset.
    const QString overridePath = qEnvironmentVariable("TERVALIN_ENV_FILE");
    const QString path = overridePath.isEmpty() ? QStringLiteral(":/assets/.env.prod") : overridePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError("AppConfig: cannot read the configuration asset " + path.toStdString() + ": "
                          + file.errorString().toStdString());
    QHash<QString, QString> values = parse(file.readAll());
    // An asset without a single key cannot be a configuration: stop here, not at the first lookup.
    if (values.isEmpty())
        throw ConfigError("AppConfig: the configuration asset " + path.toStdString() + " is empty");
    loadedValues() = std::move(values);
}

void AppConfig::setValues(QHash<QString, QString> values)
{
    loadedValues() = std::move(values);
}

bool AppConfig::isLoaded()
{
    return loadedValues().has_value();
}

QString AppConfig::value(const QString &key)
{
    const auto &values = loadedValues();
    if (!values)
        throw ConfigError("AppConfig: the configuration asset is not loaded (looking up " + key.toStdString() + ")");
    const auto it = values->constFind(key);
    if (it == values->cend())
        throw ConfigError("AppConfig: the configuration asset has no key " + key.toStdString());
    return *it;
}

// Returns false before loading, where value() throws, so it suits optional keys. A line "KEY="
// counts as present with an empty value.
bool AppConfig::contains(const QString &key)
{
    const auto &values = loadedValues();
    return values && values->contains(key);
}

QHash<QString, QString> AppConfig::parse(const QByteArray &text)
{
    QHash<QString, QString> result;
    const QString decoded = QString::fromUtf8(text);
    // The views point into decoded, which must outlive them; the result gets copies. A carriage
    // return left by the split is trimmed below.
    const auto lines = QStringView(decoded).split(u'\n');
    int lineNumber = 0;
    for (QStringView line : lines) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"export "))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Rejects a missing '=' (-1) and an empty key (0). The first '=' splits, so "A=b=c" gives
        // A the value "b=c".
        if (eq <= 0) {
            appLog().warning(QStringLiteral("AppConfig: line %1 is not key=value; skipped").arg(lineNumber));
            continue;
        }
        const QStringView key = line.left(eq).trimmed();
        if (!isValidKey(key)) {
            appLog().warning(QStringLiteral("AppConfig: line %1 has an invalid key; skipped").arg(lineNumber));
            continue;
        }
        QStringView value = line.mid(eq + 1).trimmed();
        // The size check leaves a lone quote as it is. Text after a closing quote keeps both
        // quotes in the value, as in "a" # note.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A repeated key takes its last value.
        result.insert(key.toString(), value.toString());
    }
    return result;
}
