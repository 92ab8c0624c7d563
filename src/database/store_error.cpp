/*
 * Stores messages as UTF-8 in std::runtime_error, from which StoreError::message() decodes them,
 * and keeps SQLite's codes beside the text.
 */
#include "database/store_error.h"

StoreError::StoreError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

SqliteError::SqliteError(const QString &message, int code, int extendedCode)
    : StoreError(message)
    , m_code(code)
    , m_extendedCode(extendedCode)
{
}

QString InvalidDataException::toString() const
{
    return QStringLiteral("InvalidDataException: ") + message();
}
