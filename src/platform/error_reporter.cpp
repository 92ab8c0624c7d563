/*
 * Holds the process-wide error reporter in a function-local static, built on first use. It starts
 * as one that does nothing, and setErrorReporter(nullptr) puts such a one back, so errorReporter()
 * has an object to dereference.
 */
#include "platform/error_reporter.h"

namespace {

class NullErrorReporter final : public ErrorReporter
{
public:
    void reportHttpFailure(int, const QByteArray &, const QUrl &) override {}
    void reportUncaught(const QString &, std::exception_ptr) override {}
};

std::shared_ptr<ErrorReporter> &installed()
{
    static std::shared_ptr<ErrorReporter> reporter = std::make_shared<NullErrorReporter>();
    return reporter;
}

} // namespace

ErrorReporter &errorReporter()
{
    return *installed();
}

void setErrorReporter(std::shared_ptr<ErrorReporter> reporter)
{
    installed() = reporter ? std::move(reporter) : std::make_shared<NullErrorReporter>();
}
