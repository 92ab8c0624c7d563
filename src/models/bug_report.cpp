/*
 * Maps a bug report to and from its JSON object, one key per field, with both enumerations written
 * as their index.
 */
#include "models/bug_report.h"

#include "models/json_read.h"

BugReport BugReport::fromJson(const QJsonObject &json)
{
    BugReport report;
    // The index follows the declaration order: 0 is appBug and 1 is other, so reordering the
    // values would change the meaning of existing JSON.
    report.type = readEnumAtIndex<BugReportType>(json, "type");
    report.user = readId(json, "user");
    report.description = readText(json, "description");
    report.media = readText(json, "media");
    report.date = readDateTime(json, "date");
    report.status = readEnumAtIndex<ReportStatus>(json, "status");
    report.id = readId(json, "_id");
    return report;
}

OrderedJson BugReport::toOrderedJson() const
{
    OrderedJson json;
    json.insert("type", enumIndex(type))
        .insert("user", user)
        .insert("description", description)
        .insert("media", media)
        .insert("date", isoDateText(date))
        .insert("status", enumIndex(status))
        .insert("_id", id);
    return json;
}
