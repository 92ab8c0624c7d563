/*
 * Converts the accepted-request payload between JSON and its two nested models. Text enters
 * through fromJsonString, which parses it and hands the object to fromJson; toOrderedJson writes
 * the same two keys, so text made from a value can be read back.
 */
#include "models/accepted_connection.h"

#include "models/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>

AcceptedConnection AcceptedConnection::fromJson(const QJsonObject &json)
{
    AcceptedConnection accepted;
    accepted.friendship = readModel<Friendship>(json, "friendship");
    accepted.request = readModel<ConnectionRequest>(json, "request");
    return accepted;
}

AcceptedConnection AcceptedConnection::fromJsonString(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ModelFormatError(QStringLiteral("not JSON text: ") + parseError.errorString());
    // An array such as [1] parses without error, so this needs its own check: document.object()
    // would turn it into an empty object.
    if (!document.isObject())
        throw ModelFormatError(QStringLiteral("JSON text does not hold an object"));
    return fromJson(document.object());
}

OrderedJson AcceptedConnection::toOrderedJson() const
{
    OrderedJson json;
    json.insert("friendship", friendship.toOrderedJson()).insert("request", request.toOrderedJson());
    return json;
}
