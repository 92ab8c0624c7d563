#include "platform/report_mark.h"

const ReportMark *reportMarkOf(std::exception_ptr error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const ReportMark &mark) {
        // The exception object lives as long as the exception_ptr the caller holds.
        return &mark;
    } catch (...) {
        return nullptr;
    }
}

bool claimReportOf(std::exception_ptr error)
{
    const ReportMark *mark = reportMarkOf(error);
    return !mark || mark->claimReport();
}
