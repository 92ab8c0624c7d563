/*
 * Lays out a title and a reload button over the list view and drives the bloc with events. The
 * page reads no state back: the list view gets the same context and follows the bloc by itself.
 * Without a bloc the page still builds, but loading, watching and refreshing do nothing.
 */
#include "screens/notifications/notifications_page.h"

#include "blocs/notifications/notifications_bloc.h"
#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/navigation/refresh_trigger.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "realtime/realtime_protocol.h"
#include "screens/notifications/notifications_list.h"
#include "screens/notifications/notifications_list_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The list view is built from m_context, since the argument has been moved from by then. The
// refresh callback captures this and ends up in the public refresh().
NotificationsPage::NotificationsPage(NotificationsContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_title(new AnimatedTitle(QString(), this))
    , m_listView(new NotificationsListView(m_context, this))
    , m_refresh(new RefreshTrigger(this, RefreshTrigger::atOnce([this] { refresh(); })))
{
    setObjectName(QStringLiteral("notificationsPage"));
    m_title->setObjectName(QStringLiteral("notificationsTitle"));
    m_title->setTextFont(style::displayFont(style::fontSize::pageTitle));
    IconButton *refreshButton
        = m_refresh->makeButton(appTexts().utils().reload(), QColor::fromRgba(style::colour::white), this);
    refreshButton->setObjectName(QStringLiteral("notificationsRefresh"));
    auto *header = new QHBoxLayout;
    // An empty space as wide as the button balances it on the other side, so the title's area is
    // centred on the page.
    header->addSpacing(refreshButton->sizeHint().width());
    header->addWidget(m_title, 1);
    header->addWidget(refreshButton, 0, Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::xl);
    layout->addLayout(header);
    layout->addWidget(m_listView, 1);

    // The holder throttles and drops repeats.
    connect(m_listView->list(), &KeyedListView::nearEnd, this, [this] {
        if (m_context.bloc)
            m_context.bloc->add(NotificationsLoadEvent{false});
    });
    if (m_context.bloc) {
        m_context.bloc->add(NotificationsLoadEvent{false});
        m_context.bloc->add(NotificationsWatchEvent{});
    }
    // Sent once when the page is made, without waiting for the load; the command carries no data.
    if (m_context.invoke)
        m_context.invoke(QString(realtime::commands::readAllNotifications), std::nullopt);
    followLanguage(this, [this] { retranslate(); });
    // The title was made with an empty text, so it is filled here for the first time.
    retranslate();
}

void NotificationsPage::retranslate()
{
    m_title->setText(appTexts().notifications().title());
}

void NotificationsPage::refresh()
{
    if (!m_context.bloc)
        return;
    // A reset ends the watch: it starts again after the reload.
    m_context.bloc->add(NotificationsResetEvent{});
    // true asks for a reload, unlike the false of the first load and of the loads near the end.
    m_context.bloc->add(NotificationsLoadEvent{true});
    m_context.bloc->add(NotificationsWatchEvent{});
}
