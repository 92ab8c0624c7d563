#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>

// Where failures go besides the log. The shell installs the real reporter;
// until then (and in tests that do not install one) reports are dropped.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;

    // A failed HTTP request: the reply's status code, its data and the request URL
    // (already stripped of secrets by the caller).
    virtual void reportHttpFailure(int statusCode, const QByteArray &data, const QUrl &url) = 0;
    // An error that nothing handled.
    virtual void reportUncaught(const QString &context, std::exception_ptr error) = 0;
};

// The installed reporter; never null (a no-op one when none is installed).
ErrorReporter &errorReporter();
void setErrorReporter(std::shared_ptr<ErrorReporter> reporter);
