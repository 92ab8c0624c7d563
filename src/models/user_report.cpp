/*
 * Converts a report to and from JSON, with the id under "_id" and the date as ISO text.
 */
#include "models/user_report.h"

#include "models/json_read.h"

UserReport UserReport::fromJson(const QJsonObject &json)
{
    UserReport report;
    report.type = readEnumOr(json, "type", ReportType::spam);
    report.user = readId(json, "user");
    report.to = readText(json, "to");
    report.description = readText(json, "description");
    report.media = readText(json, "media");
    report.date = readDateTime(json, "date");
    // Kept as a plain number in both directions, unlike type, which is an enum in memory and an
    // index when written.
    report.status = readInt(json, "status");
    report.id = readId(json, "_id");
    return report;
}

OrderedJson UserReport::toOrderedJson() const
{
    OrderedJson json;
    json.insert("type", enumIndex(type))
        .insert("user", user)
        .insert("to", to)
        .insert("description", description)
        .insert("media", media)
        .insert("date", isoDateText(date))
        .insert("status", status)
        .insert("_id", id);
    return json;
}
