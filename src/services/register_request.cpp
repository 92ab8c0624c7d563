/*
 * Builds the JSON body for a sign-up from the form's texts and platform ids.
 */
#include "services/register_request.h"

#include <QJsonArray>

QJsonObject RegisterRequest::toJson() const
{
    // Ids keep their order and duplicates; no platforms gives an empty array, not a missing key.
    QJsonArray platformIds;
    for (int id : platforms)
        platformIds.append(id);
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("platforms"), platformIds}};
}
