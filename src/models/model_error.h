#pragma once

#include <QString>

#include <stdexcept>

// Failures of the model readers and enum look-ups. Callers catch ModelError;
// the subclass tells what kind of fault the input had.
class ModelError : public std::runtime_error
{
public:
    explicit ModelError(const QString &message);

    QString message() const;
};

// A required key missing or null, or a value of another JSON kind. The message names the key.
class ModelTypeError : public ModelError
{
public:
    using ModelError::ModelError;
};

// A look-up found no matching element (an unknown platform id, an unknown notification type).
class ModelStateError : public ModelError
{
public:
    using ModelError::ModelError;
};

// A value outside the accepted set of an argument (an unknown chat message type code).
class ModelArgumentError : public ModelError
{
public:
    using ModelError::ModelError;
};

// An index outside an enumeration's list.
class ModelRangeError : public ModelError
{
public:
    using ModelError::ModelError;
};

// A text that does not have the expected form (a date that is not ISO-8601, text that is not JSON).
class ModelFormatError : public ModelError
{
public:
    using ModelError::ModelError;
};

// Throws a copy of `error`, of the same class, with `context` put in front of its message.
// Used where a nested object or list element fails, so the log line shows where.
[[noreturn]] void rethrowWithContext(const ModelError &error, const QString &context);
