/*
 * Puts the text on the system clipboard first, then asks for a success toast; the third argument
 * is ignored.
 */
#include "components/feedback/share_service.h"

#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"

#include <QClipboard>
#include <QGuiApplication>

void ShareService::share(QWidget *context, const QString &text, const QString &)
{
    QGuiApplication::clipboard()->setText(text);
    showToast(context, appTexts().utils().messageCopied(), ToastKind::success);
}
