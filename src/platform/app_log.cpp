#include "platform/app_log.h"

#include "platform/redaction.h"

#include <algorithm>

// Info and up by default: debug lines carry whole requests and replies. QT_LOGGING_RULES
// ("tervalin.debug=true") turns them on.
Q_LOGGING_CATEGORY(lcTervalin, "tervalin", QtInfoMsg)

void AppLogger::debug(const QString &message)
{
    write(Level::debug, message, {}, nullptr);
}
void AppLogger::info(const QString &message)
{
    write(Level::info, message, {}, nullptr);
}
void AppLogger::warning(const QString &message)
{
    write(Level::warning, message, {}, nullptr);
}
void AppLogger::error(const QString &message)
{
    write(Level::error, message, {}, nullptr);
}

void AppLogger::error(const QString &message, const std::exception &exception)
{
    // Inside the handler that caught it, the exception in flight is this one: keep it.
    std::exception_ptr current = std::current_exception();
    if (current && describeException(current) != QString::fromUtf8(exception.what()))
        current = nullptr;
    write(Level::error, message, QString::fromUtf8(exception.what()), current);
}

void AppLogger::error(const QString &message, std::exception_ptr exception)
{
    write(Level::error, message, describeException(exception), exception);
}

int AppLogger::addObserver(Observer observer)
{
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void AppLogger::removeObserver(int id)
{
    std::erase_if(m_observers, [id](const auto &entry) { return entry.first == id; });
}

bool AppLogger::wants(Level level) const
{
    if (!m_observers.empty())
        return true;
    switch (level) {
    case Level::debug: return lcTervalin().isDebugEnabled();
    case Level::info: return lcTervalin().isInfoEnabled();
    case Level::warning: return lcTervalin().isWarningEnabled();
    case Level::error: return lcTervalin().isCriticalEnabled();
    }
    return true;
}

void AppLogger::write(Level level, const QString &rawMessage, const QString &rawException, std::exception_ptr error)
{
    // Redacting is a scan of the whole line: not for a line nobody sees.
    if (!wants(level))
        return;
    const QString message = redactSecrets(rawMessage);
    const QString exception = redactSecrets(rawException);
    const QString text = exception.isEmpty() ? message : message + exception;
    switch (level) {
    case Level::debug: qCDebug(lcTervalin).noquote() << text; break;
    case Level::info: qCInfo(lcTervalin).noquote() << text; break;
    case Level::warning: qCWarning(lcTervalin).noquote() << text; break;
    case Level::error: qCCritical(lcTervalin).noquote() << text; break;
    }
    // Copy: an observer may remove itself while being called.
    const auto observers = m_observers;
    for (const auto &[id, observer] : observers) {
        try {
            observer(Record{level, message, exception, error});
        } catch (...) {
            // A failing observer must not take logging down with it.
        }
    }
}

AppLogger &appLog()
{
    thread_local AppLogger logger;
    return logger;
}

QString describeException(std::exception_ptr exception)
{
    if (!exception)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
