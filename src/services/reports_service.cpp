/*
 * Sends user reports and bug reports as multipart forms and decodes each reply into the matching
 * model. Both methods fill the Call's multipart fields rather than its JSON body, then let
 * rest::call send it with the stored clients. Failures follow the pass style, so nothing is logged
 * here.
 */
#include "services/reports_service.h"

#include "services/rest_call.h"

ReportsService::ReportsService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<UserReport> ReportsService::createReport(UserReportRequest report) const
{
    rest::Call call("POST", QStringLiteral("/reports/create"));
    // A text part carries only text, so the enum's index is sent as decimal digits.
    call.multipart = QList<MultipartField>{
        MultipartField::text(QStringLiteral("type"), QString::number(enumIndex(report.type))),
        MultipartField::text(QStringLiteral("to"), report.to),
        MultipartField::text(QStringLiteral("description"), report.description),
        MultipartField::file(QStringLiteral("media"), report.media),
    };
    return rest::call<UserReport>(m_clients, std::move(call), rest::readModel<UserReport>,
                                  rest::style::pass<UserReport>());
}

QCoro::Task<BugReport> ReportsService::createBugReport(BugReportRequest report) const
{
    rest::Call call("POST", QStringLiteral("/reports/create-bug-report"));
    // The file name goes separately from the path, so the upload can bear a different name than
    // the file on disk.
    call.multipart = QList<MultipartField>{
        MultipartField::text(QStringLiteral("type"), QString::number(enumIndex(report.type))),
        MultipartField::text(QStringLiteral("description"), report.description),
        MultipartField::file(QStringLiteral("media"), report.media.path, report.media.fileName),
    };
    return rest::call<BugReport>(m_clients, std::move(call), rest::readModel<BugReport>,
                                 rest::style::pass<BugReport>());
}
