#include "platform/bloc_base.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"

#include <cxxabi.h>

#include <cstdlib>

BlocBase::BlocBase(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_clock(steadyBlocClock())
{
}

void BlocBase::setClock(std::shared_ptr<const BlocClock> clock)
{
    m_clock = clock ? std::move(clock) : steadyBlocClock();
}

void BlocBase::handlerFailed(const QString &eventName, std::exception_ptr error) const
{
    appLog().error(m_name + QStringLiteral(": handling ") + eventName + QStringLiteral(" failed: "), error);
    try {
        errorReporter().reportUncaught(m_name, error);
    } catch (...) {
        // Reporting is best effort.
    }
}

void BlocBase::unhandledEvent(const QString &eventName) const
{
    appLog().error(m_name + QStringLiteral(": no handler for ") + eventName + QStringLiteral(", event dropped"));
}

QString blocEventName(const char *mangledName)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled) : QString::fromUtf8(mangledName);
    std::free(demangled);
    return name;
}
