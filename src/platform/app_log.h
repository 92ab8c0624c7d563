#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcTervalin)

// The application's shared logger. Messages start with the class name and a
// colon ("SocketsService: stopped."). Writing never throws and never blocks on
// anything but stderr. Observers see every record (main's logger forwards
// errors to the error reporter through one). Bearer tokens and the password-reset
// token never reach a line or an observer (redactSecrets).
class AppLogger
{
public:
    enum class Level { debug, info, warning, error };

    struct Record {
        Level level;
        QString message;
        QString exception; // what() of a recorded exception, or empty
        std::exception_ptr error; // the recorded exception itself, when the logger has it
    };
    using Observer = std::function<void(const Record &)>;

    // False when a line of this level would reach neither the output (its logging rules turn
    // it off) nor an observer: a caller can then skip making an expensive line.
    bool wants(Level level) const;

    void debug(const QString &message);
    void info(const QString &message);
    void warning(const QString &message);
    void error(const QString &message);
    // Records a caught exception at error level.
    void error(const QString &message, const std::exception &exception);
    void error(const QString &message, std::exception_ptr exception);

    // Returns an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    void write(Level level, const QString &message, const QString &exception, std::exception_ptr error);

    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserverId = 1;
};

// One logger per thread, created on first use, without observers.
AppLogger &appLog();

// Text of an exception_ptr's exception, for log lines.
QString describeException(std::exception_ptr exception);
