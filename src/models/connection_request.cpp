/*
 * Maps a connection request to and from JSON. Reading the status reduces numbers and strings to
 * one text form before checking it, while writing gives the plain index, so a status received as
 * "1" goes out as 1.
 */
#include "models/connection_request.h"

#include "models/json_read.h"

#include <QRegularExpression>

namespace {

// The backend sends the status as a number or as decimal text. Whatever
// does not read as a decimal integer counts as pending; an integer outside the
// list is an error.
ConnectionRequestStatus readRequestStatus(const QJsonObject &json)
{
    const QJsonValue value = json.value(QLatin1String("status"));
    QString text;
    if (value.isString()) {
        text = value.toString().trimmed();
    } else if (const std::optional<qint64> integer = jsonInteger(value)) {
        // A number becomes text here so that both forms pass the same checks below.
        text = QString::number(*integer);
    } else {
        return ConnectionRequestStatus::pending;
    }
    // Compiled once, at the first call that gets here. A sign and leading zeros are allowed: "+01"
    // reads as 1, accepted, while "1.5" counts as pending.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return ConnectionRequestStatus::pending;
    bool fits = false;
    const qint64 index = text.toLongLong(&fits, 10);
    // Digits beyond 64 bits count as pending, whereas "3" or "-1" fits and throws at the range
    // check.
    if (!fits)
        return ConnectionRequestStatus::pending;
    if (index < 0 || index >= enumCount<ConnectionRequestStatus>()) {
        throw ModelRangeError(
            QStringLiteral("key \"status\": index %1 is out of range for ConnectionRequestStatus").arg(index));
    }
    return static_cast<ConnectionRequestStatus>(index);
}

} // namespace

ConnectionRequest ConnectionRequest::fromJson(const QJsonObject &json)
{
    ConnectionRequest request;
    request.sender = readId(json, "sender");
    request.receiver = readId(json, "receiver");
    request.status = readRequestStatus(json);
    request.createdAt = readDateTime(json, "createdAt");
    request.updatedAt = readDateTime(json, "updatedAt");
    request.id = readId(json, "_id");
    return request;
}

OrderedJson ConnectionRequest::toOrderedJson() const
{
    OrderedJson json;
    json.insert("sender", sender)
        .insert("receiver", receiver)
        .insert("status", enumIndex(status))
        .insert("createdAt", isoDateText(createdAt))
        .insert("updatedAt", isoDateText(updatedAt))
        .insert("_id", id);
    return json;
}
