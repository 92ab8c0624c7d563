#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

class TextCatalog;

namespace errorcodes {
inline constexpr auto networkError = "NETWORK_ERROR";
} // namespace errorcodes

// The translated text of a server error code, compared exactly; any other code
// gives the "unknown error" text. The catalog defaults to the current language's.
QString serverErrorText(const QString &code);
QString serverErrorText(const QString &code, const TextCatalog &texts);

// The code a reply's "message" carries: a text, or the first element of a
// list when that is a text. None for anything else (missing, empty list,
// another kind of value).
std::optional<QString> messageCode(const QJsonValue &message);

// The code of a failure: an HTTP failure's reply body's "message", a thrown
// error map's "message"; "NETWORK_ERROR" when there is none or it is unusable.
QString failureCode(std::exception_ptr failure);
// The same for an error map a service returned.
QString failureCode(const QJsonObject &errorMap);
