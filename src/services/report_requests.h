#pragma once

#include "models/enums.h"

#include <QString>

// A file attached to a form: its path and the name it is sent under.
struct MultipartFile {
    QString path;
    QString fileName; // empty: the path's last segment
};

// A report against a user, sent as multipart/form-data.
struct UserReportRequest {
    ReportType type = ReportType::spam;
    QString to; // the reported user's id
    QString description;
    QString media; // path of the attached file
};

// A bug report, sent as multipart/form-data.
struct BugReportRequest {
    BugReportType type = BugReportType::appBug;
    QString description;
    MultipartFile media;
};
