/*
 * Turns outcomes into dialogs and toasts on the overlay host belonging to the context widget.
 * Server failures first become a code and then a translated text, whether they arrive as an
 * exception, a JSON object or the code itself. Without a context, the functions log a warning and
 * show nothing. The dialogs and toasts return at once, while the confirmation is a coroutine that
 * suspends until its dialog finishes.
 */
#include "components/feedback/feedback.h"

#include "components/feedback/alert_dialog.h"
#include "components/feedback/confirm_dialog.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/server_error_text.h"
#include "i18n/language_settings.h"
#include "platform/app_log.h"

#include <QJsonDocument>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

namespace {

constexpr std::chrono::milliseconds serverErrorToastDuration{4000};

// The second argument only names the missing item in the log line. Callers must return on false,
// before asking for the overlay host.
bool usable(QWidget *context, const char *what)
{
    if (context)
        return true;
    appLog().warning(QStringLiteral("feedback: ") + QString::fromLatin1(what) + QStringLiteral(" without a window"));
    return false;
}

} // namespace

void showErrorDialog(QWidget *context, const QString &message)
{
    if (!usable(context, "an error dialog"))
        return;
    OverlayHost::of(context).openModal(new AlertDialog(AlertDialog::Kind::error, message));
}

void showSuccessDialog(QWidget *context, const QString &message)
{
    if (!usable(context, "a success dialog"))
        return;
    OverlayHost::of(context).openModal(new AlertDialog(AlertDialog::Kind::success, message));
}

void showResponseError(QWidget *context, const QJsonObject &reply)
{
    const QJsonValue message = reply.value(QStringLiteral("message"));
    std::optional<QString> code = messageCode(message);
    // The whole reply is logged because the user sees only the general network text. Afterwards
    // code is set on both paths, so it can be dereferenced below.
    if (!code) {
        appLog().warning(QStringLiteral("showResponseError: a reply without a usable message: ")
                         + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        code = QString::fromLatin1(errorcodes::networkError);
    }
    showErrorDialog(context, serverErrorText(*code));
}

void showToast(QWidget *context, const QString &title, ToastKind kind,
               std::optional<std::chrono::milliseconds> duration)
{
    if (!usable(context, "a toast"))
        return;
    OverlayHost::of(context).showToast(title, kind, duration);
}

void showErrorToast(QWidget *context, const QString &title, std::chrono::milliseconds duration)
{
    showToast(context, title, ToastKind::error, duration);
}

void showSuccessToast(QWidget *context, const QString &title, std::chrono::milliseconds duration)
{
    showToast(context, title, ToastKind::success, duration);
}

// The three overloads differ only in how they obtain the code; the toast and its duration are the
// same.
void showServerErrorToast(QWidget *context, std::exception_ptr failure)
{
    showErrorToast(context, serverErrorText(failureCode(std::move(failure))), serverErrorToastDuration);
}

void showServerErrorToast(QWidget *context, const QJsonObject &errorMap)
{
    showErrorToast(context, serverErrorText(failureCode(errorMap)), serverErrorToastDuration);
}

void showServerErrorToast(QWidget *context, const QString &code)
{
    showErrorToast(context, serverErrorText(code), serverErrorToastDuration);
}

// Without a context the answer is none, just as for a dismissed dialog, so a caller must not take
// none for a cancel.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget *context)
{
    if (!usable(context, "a confirmation"))
        co_return std::nullopt;
    const TextCatalog &texts = LanguageSettings::instance().currentTexts();
    // Serves as both the heading and the label of the confirm button.
    const QString title = texts.liveRoom().dialogs().disconnectTitle();
    QPointer<ConfirmDialog> dialog
        = new ConfirmDialog(title, texts.liveRoom().dialogs().disconnectContent(), texts.utils().cancel(), title);
    OverlayHost::of(context).openModal(dialog);
    auto finished = qCoro(dialog.data(), &ModalBarrier::finished);
    // The dialog, the context and the catalog may have changed or gone by the time this resumes,
    // so the code after it uses only the result.
    const int result = co_await std::move(finished);
    // Dismissal is sorted out first, which leaves false to mean the cancel button.
    if (result == ModalBarrier::dismissed)
        co_return std::nullopt;
    co_return result == ModalBarrier::accepted;
}
