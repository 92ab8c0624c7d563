/*
 * Declares a preferences store that owns its QSettings object and reports absent values as empty
 * optionals.
 */
#pragma once

#include "platform/preferences_store.h"

#include <memory>

class QSettings;

// The preferences in an INI file, by default "preferences.ini" in the application's
// configuration folder.
class SettingsPreferencesStore final : public PreferencesStore
{
public:
    SettingsPreferencesStore();
    explicit SettingsPreferencesStore(const QString &filePath);
    // Defined in the .cpp, where QSettings is a complete type, as unique_ptr needs to delete it.
    ~SettingsPreferencesStore() override;

    std::optional<bool> readBool(const QString &key) const override;
    std::optional<QString> readString(const QString &key) const override;
    void writeBool(const QString &key, bool value) override;
    void writeString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // Also tries to make the folder private, so calling it touches the disk.
    static QString defaultFilePath();

private:
    void sync();

    std::unique_ptr<QSettings> m_settings;
};
