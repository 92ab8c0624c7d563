/*
 * Checks form values and returns either nothing or the message it was given. The plain functions
 * do the checking; the ...Rule factories wrap them with their limits and message into callables
 * that a field can store, and compose chains several of those. The message functions at the end
 * read the wording from a catalog, which the caller passes into a rule.
 */
#include "components/forms/validators.h"

#include "i18n/text_catalog.h"

#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

namespace validation {

namespace {

// Characters a user name may not contain.
const QString &forbiddenUsernameCharacters()
{
    static const QString characters = QStringLiteral("_.- !@#<>?\":`~;[]\\|=+)(*&^%");
    return characters;
}

// The statics are built on the first call and reused, so the expression is assembled only once.
// Pieces are joined by arg calls that take all their arguments together: these substitute in one
// pass, so a percent sign inside an inserted piece is not taken for a place marker.
const QRegularExpression &emailPattern()
{
    // Atom characters of the local part, plus the non-ASCII ranges also allowed in domains.
    static const QString wide = QStringLiteral("\\x{00A0}-\\x{D7FF}\\x{F900}-\\x{FDCF}\\x{FDF0}-\\x{FFEF}");
    // Letters are listed in lower case only and the pattern has no case-insensitive option, so
    // callers must lower-case the value first.
    static const QString atom = QStringLiteral("[a-z0-9!#$%&'*+\\-/=?^_`{|}~") + wide + QStringLiteral("]");
    static const QString quoted
        = QStringLiteral("\"(?:[\\x{01}-\\x{08}\\x{0b}\\x{0c}\\x{0e}-\\x{1f}\\x{21}\\x{23}-\\x{5b}\\x{5d}-\\x{7f}]"
                         "|\\\\[\\x{01}-\\x{09}\\x{0b}\\x{0c}\\x{0e}-\\x{7f}])*\"");
    static const QString labelEnd = QStringLiteral("[a-z0-9") + wide + QStringLiteral("]");
    static const QString labelInner = QStringLiteral("[a-z0-9\\-._~") + wide + QStringLiteral("]*");
    static const QString lastEnd = QStringLiteral("[a-z") + wide + QStringLiteral("]");
    // Either a single character or a run that starts and ends with a labelEnd character; a hyphen
    // can only stand inside, so "a-b" fits and "-a" does not.
    static const QString label = QStringLiteral("(?:%1|%1%2%1)").arg(labelEnd, labelInner);
    // The last label may not start or end with an ASCII digit: "com" fits, "123" does not.
    static const QString lastLabel = QStringLiteral("(?:%1|%1%2%1)").arg(lastEnd, labelInner);
    static const QString local = QStringLiteral("(?:%1+(?:\\.%1+)*|%2)").arg(atom, quoted);
    static const QRegularExpression pattern(QStringLiteral("\\A%1@(?:%2\\.)+%3\\z").arg(local, label, lastLabel));
    return pattern;
}

} // namespace

bool isBlank(const QString &value)
{
    return value.trimmed().isEmpty();
}

bool isBlank(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Only texts, lists and maps have a blank form here. Other types fall to the default, so a
    // choice of 0 or false counts as chosen.
    switch (value.typeId()) {
    case QMetaType::QString: return isBlank(value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return value.toList().isEmpty();
    case QMetaType::QVariantMap: return value.toMap().isEmpty();
    default: return false;
    }
}

Result required(const QString &value, const QString &message)
{
    if (isBlank(value))
        return message;
    return std::nullopt;
}

// The blank test comes on top of the length: with n = 3, five spaces fail although they are long
// enough, while "ab" plus one space passes, because nothing is trimmed before counting.
Result minLength(const QString &value, qsizetype n, const QString &message)
{
    if (isBlank(value) || value.size() < n)
        return message;
    return std::nullopt;
}

// Fails on a blank value too, so it also makes the field required; optionalMaxLength is the one
// for fields that may stay empty.
Result maxLength(const QString &value, qsizetype n, const QString &message)
{
    if (isBlank(value) || value.size() > n)
        return message;
    return std::nullopt;
}

// Has no blank test, yet spaces still count: with n = 2 an empty value passes and three spaces
// fail.
Result optionalMaxLength(const QString &value, qsizetype n, const QString &message)
{
    if (value.size() > n)
        return message;
    return std::nullopt;
}

bool matchesEmailPattern(const QString &lowerCasedValue)
{
    return emailPattern().match(lowerCasedValue).hasMatch();
}

Result email(const QString &value, const QString &message)
{
    if (isBlank(value) || !matchesEmailPattern(value.toLower()))
        return message;
    return std::nullopt;
}

Result username(const QString &value, const QString &message)
{
    // Both limits are inclusive. A character outside the Basic Multilingual Plane counts as two
    // units, so two of them already reach the minimum of 3.
    if (isBlank(value) || value.size() < 3 || value.size() > 32)
        return message;
    for (QChar c : value) {
        // The space is in the list, so a leading or trailing one fails as well; "ab.c" fails at
        // its dot.
        if (forbiddenUsernameCharacters().contains(c))
            return message;
    }
    return std::nullopt;
}

// Message and limits are captured by value, so a rule can outlive the caller's variables. Its
// wording is therefore fixed: showing another language takes a new rule.
Rule requiredRule(const QString &message)
{
    return [message](const QString &value) { return required(value, message); };
}

Rule minLengthRule(qsizetype n, const QString &message)
{
    return [n, message](const QString &value) { return minLength(value, n, message); };
}

Rule maxLengthRule(qsizetype n, const QString &message)
{
    return [n, message](const QString &value) { return maxLength(value, n, message); };
}

Rule optionalMaxLengthRule(qsizetype n, const QString &message)
{
    return [n, message](const QString &value) { return optionalMaxLength(value, n, message); };
}

Rule emailRule(const QString &message)
{
    return [message](const QString &value) { return email(value, message); };
}

Rule usernameRule(const QString &message)
{
    return [message](const QString &value) { return username(value, message); };
}

Rule compose(std::vector<Rule> rules)
{
    return [rules = std::move(rules)](const QString &value) -> Result {
        // Order decides which message is seen: for an empty value, required before minLength
        // reports the required message. An empty list passes every value. Each rule must hold a
        // callable, since calling an empty std::function throws.
        for (const Rule &rule : rules) {
            if (Result failure = rule(value))
                return failure;
        }
        return std::nullopt;
    };
}

ChoiceRule requiredChoiceRule(const QString &message)
{
    return [message](const QVariant &value) -> Result {
        if (isBlank(value))
            return message;
        return std::nullopt;
    };
}

QString requiredMessage(const TextCatalog &texts)
{
    return texts.form().validations().required();
}

// Nothing ties this n to the rule's limit; the caller has to give both the same number.
QString minLengthMessage(const TextCatalog &texts, int n)
{
    return texts.form().validations().minLength(n);
}

QString maxLengthMessage(const TextCatalog &texts, int n)
{
    return texts.form().validations().maxLength(n);
}

QString passwordLengthMessage(const TextCatalog &texts)
{
    return texts.form().validations().invalidLength();
}

QString emailMessage(const TextCatalog &texts)
{
    return texts.form().validations().invalidEmail();
}

QString usernameMessage(const TextCatalog &texts)
{
    return texts.form().validations().usernameInvalid();
}

QString requiredSelectionMessage(const TextCatalog &texts)
{
    return texts.form().validations().requiredSelection();
}

} // namespace validation
