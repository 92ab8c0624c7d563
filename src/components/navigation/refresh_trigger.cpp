/*
 * Runs a page's refresh action from a shortcut or a button, one run at a time. Both lead to
 * trigger, which spawns run; that coroutine sets m_refreshing, awaits the action and clears the
 * flag again, with refreshingChanged sent on either side.
 */
#include "components/navigation/refresh_trigger.h"

#include "components/buttons/icon_button.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QShortcut>
#include <QWidget>

RefreshTrigger::RefreshTrigger(QWidget *page, Action action)
    : QObject(page)
    , m_action(std::move(action))
{
    auto *key = new QShortcut(QKeySequence::Refresh, page);
    connect(key, &QShortcut::activated, this, &RefreshTrigger::trigger);
}

namespace {

// Takes the function by value, so the coroutine holds its own copy. A throw from it surfaces where
// the task is awaited.
QCoro::Task<> runAtOnce(std::function<void()> action)
{
    action();
    co_return;
}

} // namespace

RefreshTrigger::Action RefreshTrigger::atOnce(std::function<void()> action)
{
    return [action = std::move(action)] { return runAtOnce(action); };
}

IconButton *RefreshTrigger::makeButton(const QString &description, const QColor &colour, QWidget *parent)
{
    auto *button = new IconButton(AppIcon::refresh, parent);
    button->setObjectName(QStringLiteral("refreshButton"));
    button->setDescription(description);
    button->setColour(colour);
    connect(button, &IconButton::clicked, this, &RefreshTrigger::trigger);
    return button;
}

void RefreshTrigger::trigger()
{
    if (m_refreshing || !m_action)
        return;
    spawn(run(), QStringLiteral("RefreshTrigger"));
}

QCoro::Task<> RefreshTrigger::run()
{
    const AliveCheck alive(this);
    m_refreshing = true;
    emit refreshingChanged(true);
    // The local copy keeps the action and its captures alive if this object is deleted during the
    // wait.
    const Action action = m_action;
    std::exception_ptr failure;
    try {
        QCoro::Task<> refresh = action();
        co_await std::move(refresh);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("RefreshTrigger: the refresh failed: "), failure);
    if (!alive)
        co_return;
    // Reached after a failure too, so that a failed refresh does not block the next trigger.
    m_refreshing = false;
    emit refreshingChanged(false);
}
