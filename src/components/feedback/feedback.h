#pragma once

#include "components/feedback/toast.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class QWidget;

// How pages tell the user about outcomes. The context is any widget of the
// window to show in; texts are read from the current catalog at each call.

// A modal error dialog over the page; returns at once.
void showErrorDialog(QWidget *context, const QString &message);
// The same with the success look.
void showSuccessDialog(QWidget *context, const QString &message);
// The translated "message" of a service's error reply in the error dialog. A
// reply without a usable message (missing, an empty list, another kind of
// value) shows the network-error text.
void showResponseError(QWidget *context, const QJsonObject &reply);

// A toast with a title only; without a duration it shows for the default time.
void showToast(QWidget *context, const QString &title, ToastKind kind = ToastKind::standard,
               std::optional<std::chrono::milliseconds> duration = std::nullopt);
void showErrorToast(QWidget *context, const QString &title,
                    std::chrono::milliseconds duration = std::chrono::seconds(4));
void showSuccessToast(QWidget *context, const QString &title,
                      std::chrono::milliseconds duration = std::chrono::seconds(3));

// A failure as an error toast for 4 s: the server's code translated, or the
// network-error text when it carries none. A text is taken as the code.
void showServerErrorToast(QWidget *context, std::exception_ptr failure);
void showServerErrorToast(QWidget *context, const QJsonObject &errorMap);
void showServerErrorToast(QWidget *context, const QString &code);

// The live room's disconnect question: true when confirmed, false when
// cancelled, none when dismissed.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget *context);
