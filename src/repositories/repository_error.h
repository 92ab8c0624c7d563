#pragma once

#include <QString>

#include <stdexcept>

// A repository operation that cannot give its result (a row missing after a fetch,
// a record without a required value, no signed-in user).
class RepositoryError : public std::runtime_error
{
public:
    explicit RepositoryError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};
