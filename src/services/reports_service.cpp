#include "services/reports_service.h"

ReportsService::ReportsService(std::shared_ptr<SecureStorage> storage)
    : m_clients(createServiceClients(std::move(storage)))
{
}

QCoro::Task<UserReport> ReportsService::createReport(UserReportRequest report) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    HttpRequest request = rest::authorized("POST", apiUrl() + QStringLiteral("/reports/create"), bearer);
    request.multipart = QList<MultipartField>{
        MultipartField::text(QStringLiteral("type"), QString::number(enumIndex(report.type))),
        MultipartField::text(QStringLiteral("to"), report.to),
        MultipartField::text(QStringLiteral("description"), report.description),
        MultipartField::file(QStringLiteral("media"), report.media),
    };
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::readModel<UserReport>(response.data);
}

QCoro::Task<BugReport> ReportsService::createBugReport(BugReportRequest report) const
{
    const ServiceClients clients = m_clients;
    const QByteArray bearer = co_await rest::storedBearer(clients.storage);
    HttpRequest request = rest::authorized("POST", apiUrl() + QStringLiteral("/reports/create-bug-report"), bearer);
    request.multipart = QList<MultipartField>{
        MultipartField::text(QStringLiteral("type"), QString::number(enumIndex(report.type))),
        MultipartField::text(QStringLiteral("description"), report.description),
        MultipartField::file(QStringLiteral("media"), report.media.path, report.media.fileName),
    };
    const HttpResponse response = co_await clients.client.send(request);
    co_return rest::readModel<BugReport>(response.data);
}
