/*
 * Keeps preferences in one hash of variants, where a typed read answers only if the stored value
 * has exactly that type.
 */
#pragma once

#include "platform/preferences_store.h"

#include <QHash>
#include <QVariant>

// Preferences kept in memory, for tests of what reads and writes them.
class MemoryPreferencesStore final : public PreferencesStore
{
public:
    std::optional<bool> readBool(const QString &key) const override
    {
        const QVariant value = values.value(key);
        // A missing key yields an invalid QVariant, so it fails this test too. Without the test
        // toBool() would convert, and a stored text "true" would read as a flag.
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    }
    std::optional<QString> readString(const QString &key) const override
    {
        const QVariant value = values.value(key);
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    }
    void writeBool(const QString &key, bool value) override { values.insert(key, value); }
    void writeString(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }

    QHash<QString, QVariant> values;
};
