#pragma once

#include "models/bug_report.h"
#include "models/user_report.h"
#include "services/report_requests.h"
#include "services/rest_client.h"

// Reports of a user and bug reports, sent as multipart forms.
class ReportsService
{
public:
    // The storage defaults to the one registered in serviceLocator().
    explicit ReportsService(std::shared_ptr<SecureStorage> storage = secureStorage());

    // POST /reports/create: "type", "to", "description", "media". A missing
    // file fails before anything is sent. Style: pass.
    QCoro::Task<UserReport> createReport(UserReportRequest request) const;
    // POST /reports/create-bug-report: "type", "description", "media". Style: pass.
    QCoro::Task<BugReport> createBugReport(BugReportRequest request) const;

private:
    ServiceClients m_clients;
};
