/*
 * Shows the unread number on a bell icon and opens the notifications panel on a press. The number
 * comes from the bloc's state through refresh, both at the start and on each stateChanged, so
 * press does not touch it. The parts of the context may be empty: without a bloc the count is 0,
 * and without an invoke function nothing is sent.
 */
#include "screens/notifications/notifications_bell.h"

#include "blocs/notifications/notifications_bloc.h"
#include "realtime/realtime_protocol.h"
#include "screens/layout/layout_style.h"
#include "screens/notifications/notification_bell_icon.h"
#include "screens/notifications/notifications_dropdown.h"

#include <QHBoxLayout>

NotificationsBell::NotificationsBell(NotificationsContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_icon(new NotificationBellIcon(this))
{
    setObjectName(QStringLiteral("notificationsBell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(layoutstyle::size::bellGap);
    connect(m_icon, &QAbstractButton::clicked, this, &NotificationsBell::press);
    if (m_context.bloc)
        connect(m_context.bloc.get(), &BlocBase::stateChanged, this, &NotificationsBell::refresh);
    refresh();
}

void NotificationsBell::refresh()
{
    m_icon->setUnread(m_context.bloc ? m_context.bloc->state().unread : 0);
}

void NotificationsBell::press()
{
    if (m_context.bloc)
        m_context.bloc->add(NotificationsLoadEvent{false});
    // Sent with nothing unread too: the service itself sends nothing then.
    if (m_context.invoke)
        m_context.invoke(QString(realtime::commands::readAllNotifications), std::nullopt);
    if (m_dropdown)
        m_dropdown->close();
    // The earlier panel deletes itself after close(), so the pointer can simply be replaced. The
    // new one is a child of the bell and gets its own copy of the context.
    m_dropdown = new NotificationsDropdown(m_context, this);
    connect(m_dropdown, &QObject::destroyed, this, [this] {
        if (isVisible())
            m_icon->setFocus(Qt::PopupFocusReason);
    });
    m_dropdown->popUpUnder(m_icon);
}
