#pragma once

#include "components/forms/app_form.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// The steps every form takes when it is sent. A press while a request is out
// does nothing; the inputs are kept and checked, and refused inputs end it
// there; the form shows itself busy while the request is awaited; a form gone
// by the answer is left alone; otherwise it stops being busy and a failure is
// logged and handed to `failed`, which maps it to the words the user is shown.
struct FormSubmission {
    FormSubmission(QObject *form, AppForm *inputs, std::function<bool()> busy, std::function<void(bool)> setBusy,
                   QString failureLog)
        : form(form)
        , inputs(inputs)
        , busy(std::move(busy))
        , setBusy(std::move(setBusy))
        , failureLog(std::move(failureLog))
    {
    }

    QObject *form = nullptr; // nothing is touched after the wait once it has gone
    AppForm *inputs = nullptr;
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;
    // The flag is a page's that outlasts the form: it is cleared even when the form has gone.
    bool busyOutlivesForm = false;
    // What the form checks beyond its inputs' rules; false stops it, the form having said why.
    std::function<bool()> check;
    // After the inputs' rules refused the submission (each input shows its message).
    std::function<void()> invalid;
    QString failureLog; // "ClassName: what failed: "
    AppLogger::Level failureLevel = AppLogger::Level::warning;
    std::function<void(std::exception_ptr)> failed;
};

// The answer of `send` (called once the inputs passed, so it may read them), or
// nothing when the submission was refused, failed or its form has gone.
template<typename T>
QCoro::Task<std::optional<T>> submitForm(FormSubmission steps, std::function<QCoro::Task<T>()> send)
{
    if (steps.busy && steps.busy())
        co_return std::nullopt;
    if (steps.inputs)
        steps.inputs->save();
    if (steps.inputs && !steps.inputs->validate()) {
        if (steps.invalid)
            steps.invalid();
        co_return std::nullopt;
    }
    if (steps.check && !steps.check())
        co_return std::nullopt;
    const AliveCheck alive(steps.form);
    steps.setBusy(true);
    std::optional<T> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<T> call = send();
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(steps.failureLog, failure, steps.failureLevel);
    if (steps.busyOutlivesForm)
        steps.setBusy(false);
    if (!alive)
        co_return std::nullopt;
    if (!steps.busyOutlivesForm)
        steps.setBusy(false);
    if (failure && steps.failed)
        steps.failed(failure);
    co_return answer;
}
