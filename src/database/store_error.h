#pragma once

#include <QString>

#include <stdexcept>

// Failures of the local store. Callers catch StoreError.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A statement that SQLite refused or that failed while running.
class SqliteError : public StoreError
{
public:
    SqliteError(const QString &message, int code, int extendedCode);
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

// The database could not be opened (no folder, unsupported schema version, ...).
// Every statement on a database whose opening failed reports this error.
class StoreOpenError : public StoreError
{
public:
    using StoreError::StoreError;
};

// A stored or JSON value that does not read as the row's field.
class StoreReadError : public StoreError
{
public:
    using StoreError::StoreError;
};

// Misuse of the store's objects.
class StoreStateError : public StoreError
{
public:
    using StoreError::StoreError;
};

// A write refused before any SQL ran because its record lacks required values.
class InvalidDataException : public StoreError
{
public:
    using StoreError::StoreError;
    // "InvalidDataException: " and the message.
    QString toString() const;
};
