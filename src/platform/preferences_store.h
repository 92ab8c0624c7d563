#pragma once

#include <QString>

#include <optional>

// The user's key-value preferences (the media settings' "media-*" keys). An absent key, or
// a stored value of another type, reads as none. Writes are kept before the call returns.
// Used from the UI thread.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<bool> readBool(const QString &key) const = 0;
    virtual std::optional<QString> readString(const QString &key) const = 0;
    virtual void writeBool(const QString &key, bool value) = 0;
    virtual void writeString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
