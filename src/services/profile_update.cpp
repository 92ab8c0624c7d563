/*
 * Writes the form as JSON with every key present, so an unfilled text goes out empty.
 */
#include "services/profile_update.h"

QJsonObject ProfileUpdate::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("availability"), enumIndex(availability)}};
}
