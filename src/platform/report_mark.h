#pragma once

#include <atomic>
#include <exception>
#include <memory>

// One failure, one error event. A failure passes several hands that each may report it (the
// HTTP client, a service's log line, the handler of a coroutine nobody awaits): the first
// report claims the mark, and copies of the failure and the failures that wrap it share it.
class ReportMark
{
public:
    // True for the first claim of this failure only.
    bool claimReport() const { return !m_reported->exchange(true); }
    bool isReported() const { return m_reported->load(); }

protected:
    // A failure that stands for another shares its mark.
    void shareReportMark(const ReportMark &other) { m_reported = other.m_reported; }

private:
    std::shared_ptr<std::atomic<bool>> m_reported = std::make_shared<std::atomic<bool>>(false);
};

// The mark an error carries; null for an error without one.
const ReportMark *reportMarkOf(std::exception_ptr error);

// False when the error was reported already; otherwise claims it (an error without a mark is
// always reported).
bool claimReportOf(std::exception_ptr error);
