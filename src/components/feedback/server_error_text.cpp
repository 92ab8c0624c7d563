/*
 * Turns a failure into a short code, and the code into a text in the chosen language.
 * failureCode() reads the code from a thrown exception or an error map by way of messageCode(),
 * and serverErrorText() looks it up in codeTable. Two fallbacks stay apart: without a usable
 * message the code becomes NETWORK_ERROR, while a code that the table lacks gives the unknown
 * text.
 */
#include "components/feedback/server_error_text.h"

#include "i18n/language_settings.h"
#include "services/service_error.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace {

using Accessor = QString (*)(const TextCatalog &);

// Tried in this order; the first equal code wins.
const std::array<std::pair<const char *, Accessor>, 19> codeTable{{
    {"EMAIL_IN_USE", [](const TextCatalog &t) { return t.errors().server().emailInUse(); }},
    {"USERNAME_IN_USE", [](const TextCatalog &t) { return t.errors().server().usernameInUse(); }},
    {"INVALID_CREDENTIALS", [](const TextCatalog &t) { return t.errors().server().invalidCredentials(); }},
    {"WRONG_PASSWORD", [](const TextCatalog &t) { return t.errors().server().wrongPassword(); }},
    {"NETWORK_ERROR", [](const TextCatalog &t) { return t.errors().server().networkError(); }},
    {"NO_MATCH_FOUND", [](const TextCatalog &t) { return t.errors().server().noMatchFound(); }},
    {"NO_GAME_FOUND", [](const TextCatalog &t) { return t.errors().server().noGameFound(); }},
    {"MISSING_TOKEN", [](const TextCatalog &t) { return t.errors().server().missingToken(); }},
    {"NO_MESSAGE", [](const TextCatalog &t) { return t.errors().server().noMessage(); }},
    {"NOT_VALID_EXTENSION", [](const TextCatalog &t) { return t.errors().server().notValidExtension(); }},
    {"INVALID_DATE", [](const TextCatalog &t) { return t.errors().server().invalidDate(); }},
    {"REPORT_EXISTS", [](const TextCatalog &t) { return t.errors().server().reportExists(); }},
    {"LOADING_GAME", [](const TextCatalog &t) { return t.errors().server().loadingGame(); }},
    {"EMAIL_DATE_LIMIT", [](const TextCatalog &t) { return t.errors().server().emailDateLimit(); }},
    {"IMAGE_DATA", [](const TextCatalog &t) { return t.errors().server().imageData(); }},
    {"IMAGE_TOO_LARGE", [](const TextCatalog &t) { return t.errors().server().imageTooLarge(); }},
    {"MESSAGE_TOO_LONG", [](const TextCatalog &t) { return t.errors().server().messageTooLong(); }},
    {"NOT_A_MEMBER", [](const TextCatalog &t) { return t.errors().server().notAMember(); }},
    {"CONVERSATION_ENDED", [](const TextCatalog &t) { return t.errors().server().conversationEnded(); }},
}};

QString codeOfMap(const QJsonObject &map)
{
    // An empty list under "message" yields no code, so the result is NETWORK_ERROR; a string is
    // passed on even when the table does not know it.
    return messageCode(map.value(QStringLiteral("message"))).value_or(QString::fromLatin1(errorcodes::networkError));
}

QString codeOfResponse(const std::optional<HttpResponse> &response)
{
    // No reply at all, or a body that is not a JSON object, such as a bare list, counts as a
    // network error.
    if (!response || !response->data.isObject())
        return QString::fromLatin1(errorcodes::networkError);
    return codeOfMap(response->data.toObject());
}

} // namespace

QString serverErrorText(const QString &code)
{
    return serverErrorText(code, LanguageSettings::instance().currentTexts());
}

QString serverErrorText(const QString &code, const TextCatalog &texts)
{
    // The table holds functions rather than texts, so it serves whichever catalog is passed in.
    // The comparison is case-sensitive: "email_in_use" misses EMAIL_IN_USE and falls through to
    // the unknown text.
    for (const auto &[known, text] : codeTable) {
        if (code == QLatin1String(known))
            return text(texts);
    }
    return texts.errors().server().unknown();
}

std::optional<QString> messageCode(const QJsonValue &message)
{
    if (message.isString())
        return message.toString();
    if (message.isArray()) {
        const QJsonArray list = message.toArray();
        // Only the first element counts: ["IMAGE_DATA", "INVALID_DATE"] gives IMAGE_DATA, and [7,
        // "IMAGE_DATA"] gives none.
        if (!list.isEmpty() && list.first().isString())
            return list.first().toString();
    }
    return std::nullopt;
}

QString failureCode(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!failure)
        return QString::fromLatin1(errorcodes::networkError);
    try {
        // Rethrown so that the handlers can sort it by type, as an exception_ptr cannot be
        // examined directly. The last handler turns any other type into NETWORK_ERROR.
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        return codeOfResponse(error.response());
    } catch (const ErrorMapError &error) {
        return codeOfMap(error.map());
    } catch (const ServiceFailure &error) {
        // The HTTP error behind a service failure, if there is one, supplies the code.
        if (const HttpError *http = error.httpCause())
            return codeOfResponse(http->response());
        return QString::fromLatin1(errorcodes::networkError);
    } catch (...) {
        return QString::fromLatin1(errorcodes::networkError);
    }
}

QString failureCode(const QJsonObject &errorMap)
{
    return codeOfMap(errorMap);
}
