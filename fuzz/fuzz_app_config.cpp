// Fuzzes the reader of the configuration asset. It must never fail, and every
// key it keeps is a non-empty, trimmed name without '='.

#include "fuzz_support.h"

#include "platform/app_config.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QHash<QString, QString> values = AppConfig::parse(fuzzInput(data, size));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        if (key.isEmpty() || key.contains(u'=') || key != key.trimmed())
            fuzzFinding(QStringLiteral("AppConfig::parse kept the key \"%1\"").arg(key));
        if (it.value().contains(u'\n'))
            fuzzFinding(QStringLiteral("AppConfig::parse kept a value across lines for \"%1\"").arg(key));
    }
    return 0;
}
