#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class TextCatalog;

// The form validation rules. Each gives no value when the value passes, else
// its message. Every rule fails on a blank value with its own message. Lengths
// are those of the value as typed (not trimmed), in UTF-16 code units.
namespace validation {

using Result = std::optional<QString>;
using Rule = std::function<Result(const QString &value)>;

// Empty once leading and trailing white space is removed.
bool isBlank(const QString &value);
// Null, a blank text, or an empty list or map.
bool isBlank(const QVariant &value);

Result required(const QString &value, const QString &message);
Result minLength(const QString &value, qsizetype n, const QString &message);
Result maxLength(const QString &value, qsizetype n, const QString &message);
// The rule of an optional field: an empty value passes, any other longer than n fails.
Result optionalMaxLength(const QString &value, qsizetype n, const QString &message);
// Lower-cases the value first, then matches the whole of it.
Result email(const QString &value, const QString &message);
// 3 to 32 UTF-16 units, none of the characters listed in the .cpp.
Result username(const QString &value, const QString &message);
bool matchesEmailPattern(const QString &lowerCasedValue);

// The same rules as values, for the fields.
Rule requiredRule(const QString &message);
Rule minLengthRule(qsizetype n, const QString &message);
Rule maxLengthRule(qsizetype n, const QString &message);
Rule optionalMaxLengthRule(qsizetype n, const QString &message);
Rule emailRule(const QString &message);
Rule usernameRule(const QString &message);
// Applies the rules in order; the message of the first that fails.
Rule compose(std::vector<Rule> rules);

// A rule of a field whose value is no text (a drop-down's choice).
using ChoiceRule = std::function<Result(const QVariant &value)>;
// Fails while nothing (or a blank value) is chosen.
ChoiceRule requiredChoiceRule(const QString &message);

// The catalog messages the forms use.
QString requiredMessage(const TextCatalog &texts);
QString minLengthMessage(const TextCatalog &texts, int n);
QString maxLengthMessage(const TextCatalog &texts, int n);
// Password fields say "Invalid length" without the number.
QString passwordLengthMessage(const TextCatalog &texts);
QString emailMessage(const TextCatalog &texts);
QString usernameMessage(const TextCatalog &texts);
QString requiredSelectionMessage(const TextCatalog &texts);

} // namespace validation
