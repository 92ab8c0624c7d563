/*
 * Carries a reader's message as UTF-8 inside std::runtime_error and adds context to it as the
 * error passes outward through nested readers.
 */
#include "models/model_error.h"

ModelError::ModelError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString ModelError::message() const
{
    return QString::fromStdString(what());
}

void rethrowWithContext(const ModelError &error, const QString &context)
{
    const QString message = context + QStringLiteral(": ") + error.message();
    // Throwing `error` itself would copy only its ModelError part, so the class is looked up first
    // and a new error of that class thrown.
    if (dynamic_cast<const ModelTypeError *>(&error))
        throw ModelTypeError(message);
    if (dynamic_cast<const ModelStateError *>(&error))
        throw ModelStateError(message);
    if (dynamic_cast<const ModelArgumentError *>(&error))
        throw ModelArgumentError(message);
    if (dynamic_cast<const ModelRangeError *>(&error))
        throw ModelRangeError(message);
    if (dynamic_cast<const ModelFormatError *>(&error))
        throw ModelFormatError(message);
    throw ModelError(message);
}
