/*
 * Keeps preferences as key and value pairs in an INI file through one QSettings object. A read
 * gives nullopt both for a key that is absent and for a value of the wrong kind, the latter with
 * an error in the log. Each write or removal ends in sync(), so the change goes to the file before
 * the call returns.
 */
#include "platform/settings_preferences_store.h"

#include "platform/app_log.h"
#include "platform/private_files.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Bools are kept as "true" and "false", the way QSettings writes them.
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

QString prefix()
{
    return QStringLiteral("SettingsPreferencesStore: ");
}

} // namespace

SettingsPreferencesStore::SettingsPreferencesStore()
    : SettingsPreferencesStore(defaultFilePath())
{
}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

QString SettingsPreferencesStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The user's choices are no one else's business, whatever the umask says.
    if (!makePrivateFolder(folder))
        appLog().warning(prefix() + QStringLiteral("the folder ") + folder
                         + QStringLiteral(" could not be made private"));
    // The path is returned even when the folder could not be made private; only the warning tells
    // of it.
    return folder + QStringLiteral("/preferences.ini");
}

std::optional<bool> SettingsPreferencesStore::readBool(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    // Trimming and lowering accept a value edited by hand, so "TRUE" reads as true, while "1" or
    // "yes" matches neither word and ends in the error below.
    const QString text = value.toString().trimmed().toLower();
    if (text == kTrue)
        return true;
    if (text == kFalse)
        return false;
    appLog().error(prefix() + QStringLiteral("\"") + key + QStringLiteral("\" holds no true or false, read as absent"));
    return std::nullopt;
}

std::optional<QString> SettingsPreferencesStore::readString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    // QSettings reads an unquoted comma in an INI value as a list, so a line holding a, b arrives
    // as a QStringList. That type passes canConvert, yet toString() would turn its two entries
    // into an empty string, hence the separate check.
    if (!value.canConvert<QString>() || value.typeId() == QMetaType::QStringList) {
        appLog().error(prefix() + QStringLiteral("\"") + key + QStringLiteral("\" holds no text, read as absent"));
        return std::nullopt;
    }
    return value.toString();
}

void SettingsPreferencesStore::writeBool(const QString &key, bool value)
{
    m_settings->setValue(key, value ? kTrue : kFalse);
    sync();
}

void SettingsPreferencesStore::writeString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    sync();
}

void SettingsPreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    sync();
}

void SettingsPreferencesStore::sync()
{
    m_settings->sync();
    // The write methods return nothing, so a caller learns of a failure only from this log line.
    if (m_settings->status() != QSettings::NoError)
        appLog().error(prefix() + QStringLiteral("writing ") + m_settings->fileName() + QStringLiteral(" failed"));
}
