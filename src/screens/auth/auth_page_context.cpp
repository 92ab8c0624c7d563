/*
 * Supplies the default delay: a single-shot timer that Qt drops if the context object dies first.
 */
#include "screens/auth/auth_page_context.h"

#include <QPointer>
#include <QTimer>

DelayedCall timerDelayedCall()
{
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> call) {
        QTimer::singleShot(delay, context, std::move(call));
    };
}
