#pragma once

#include <QColor>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class IconButton;
class QWidget;

// The desktop's pull-to-refresh for one page: the refresh key (F5) while the page is in the
// active window, and the refresh button where the page draws one. As with a pull, one
// refresh runs at a time: a trigger while the last one still runs is ignored.
class RefreshTrigger : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    RefreshTrigger(QWidget *page, Action action);
    // An action that is done when it returns: the refresh ends at once.
    static Action atOnce(std::function<void()> action);

    // A round refresh button of the page that triggers it; description is its tooltip and
    // accessible name.
    IconButton *makeButton(const QString &description, const QColor &colour, QWidget *parent = nullptr);

    bool isRefreshing() const { return m_refreshing; }
    // Runs the action unless a refresh runs; its failure is logged.
    void trigger();

signals:
    void refreshingChanged(bool refreshing);

private:
    QCoro::Task<> run();

    Action m_action;
    bool m_refreshing = false;
};
