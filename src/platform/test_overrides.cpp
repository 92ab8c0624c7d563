/*
 * Reads environment variables only when TERVALIN_TEST_OVERRIDES is defined at compile time;
 * otherwise each lookup gives nullopt, whatever is set.
 */
#include "platform/test_overrides.h"

#include <QtGlobal>

std::optional<QString> testOverride(const char *name)
{
#ifdef TERVALIN_TEST_OVERRIDES
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty())
        return value;
#else
    Q_UNUSED(name);
#endif
    return std::nullopt;
}

bool testOverridesCompiledIn()
{
#ifdef TERVALIN_TEST_OVERRIDES
    return true;
#else
    return false;
#endif
}
