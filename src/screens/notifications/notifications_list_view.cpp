/*
 * Shows the notifications either as a state box (a spinner or one text) or as the list of tiles,
 * two pages of one stack. Control runs through refresh(), which rereads the whole state of the
 * bloc whenever that state changes, a tile is dismissed or has left, or the language changes.
 * Presses on tiles go to open(), which pushes a route or has respond() open a dialog. Deletions
 * and answers leave through the context's invoke, and an empty invoke or a null bloc or router
 * skips just its own step.
 */
#include "screens/notifications/notifications_list_view.h"

#include "blocs/notifications/notifications_bloc.h"
#include "components/animation/spinner.h"
#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "components/text/plain_text.h"
#include "models/route_names.h"
#include "platform/network_image_cache.h"
#include "platform/service_locator.h"
#include "realtime/realtime_protocol.h"
#include "router/router.h"
#include "screens/notifications/notification_tile_delegate.h"
#include "screens/notifications/notifications_list.h"
#include "screens/notifications/notifications_style.h"
#include "screens/people/people_style.h"
#include "screens/people/respond_request_dialog.h"

#include <QJsonObject>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace notificationsstyle;

namespace {

// Checks the registration first, so a locator with no cache gives null, which respond() hands on
// to the dialog as it is.
std::shared_ptr<NetworkImageCache> imageCache()
{
    ServiceLocator &locator = serviceLocator();
    return locator.isRegistered<NetworkImageCache>() ? locator.getShared<NetworkImageCache>() : nullptr;
}

} // namespace

// The argument is moved into m_context, which is declared before the widgets and so initialised
// first; the list must therefore take loadImage from the member and not from the emptied argument.
NotificationsListView::NotificationsListView(NotificationsContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_stack(new QStackedLayout(this))
    , m_stateBox(new QWidget(this))
    , m_spinner(new Spinner(m_stateBox))
    , m_stateText(new PlainText(QString(), m_stateBox))
    , m_list(new NotificationsList(m_context.loadImage, this))
{
    setObjectName(QStringLiteral("notificationsListView"));
    m_stateBox->setObjectName(QStringLiteral("notificationsState"));
    m_stateBox->setMinimumHeight(size::stateBox);
    m_stateText->setObjectName(QStringLiteral("notificationsStateText"));
    m_stateText->setAlignment(Qt::AlignCenter);
    m_stateText->setWordWrap(true);
    auto *box = new QVBoxLayout(m_stateBox);
    box->addStretch(1);
    box->addWidget(m_spinner, 0, Qt::AlignCenter);
    box->addWidget(m_stateText);
    box->addStretch(1);
    m_stack->addWidget(m_stateBox);
    m_stack->addWidget(m_list);

    connect(m_list, &NotificationsList::tileActivated, this, &NotificationsListView::open);
    connect(m_list, &NotificationsList::dismissed, this, [this](const NotificationWithSender &row) {
        if (m_context.invoke)
            m_context.invoke(QString(realtime::commands::deleteNotification),
                             QJsonObject{{QStringLiteral("id"), row.notification.id}});
        refresh();
    });
    // A dismissed row stays in the list until its gap has closed, so after the last tile it is
    // this later refresh that can switch to the empty text.
    connect(m_list, &NotificationsList::tileLeft, this, &NotificationsListView::refresh);
    if (m_context.bloc)
        connect(m_context.bloc.get(), &BlocBase::stateChanged, this, &NotificationsListView::refresh);
    followLanguage(this, [this] { retranslate(); });
    // stateChanged only tells of later changes, so whatever the bloc already holds is read once
    // here.
    refresh();
}

void NotificationsListView::retranslate()
{
    refresh();
}

void NotificationsListView::refresh()
{
    const NotificationsState state = m_context.bloc ? m_context.bloc->state() : NotificationsState{};
    m_list->setEndReached(state.hasReachedMax);
    m_list->setNotifications(state.data);
    // Counts the rows of the list's model and not state.data, because the list holds back
    // dismissed tiles. With one row in state.data that has been swiped away, the count is 0 and
    // the empty text shows.
    const bool tiles = m_list->model().rowCount() > 0;
    const bool initial = state.status == BlocStatus::initial;
    m_spinner->setVisible(initial && !tiles);
    QString text;
    // Tiles win over the status: a failure while rows are still shown leaves them in place with no
    // error text.
    if (!initial && !tiles) {
        const auto &texts = appTexts().notifications();
        text = state.status == BlocStatus::failure ? texts.errorLoading() : texts.empty();
    }
    m_stateText->setText(text);
    m_stateText->setVisible(!text.isEmpty());
    m_stack->setCurrentWidget(tiles ? static_cast<QWidget *>(m_list) : m_stateBox);
    // The wanted height depends on the page shown and on the number of tiles, so the layout is
    // told on each refresh, even when nothing changed.
    updateGeometry();
    emit contentChanged();
}

// isVisibleTo() asks only about the label within its box, so the answer holds even while the whole
// view is hidden.
QString NotificationsListView::stateText() const
{
    return showsTiles() || !m_stateText->isVisibleTo(m_stateBox) ? QString() : m_stateText->text();
}

bool NotificationsListView::showsProgress() const
{
    return !showsTiles() && m_spinner->isVisibleTo(m_stateBox);
}

bool NotificationsListView::showsTiles() const
{
    return m_stack->currentWidget() == m_list;
}

// The limit applies to the tiles alone: with maxHeight 600, tiles of 240 give 240 and tiles of
// 1000 give 600, while the state box keeps its fixed height even under a smaller limit.
int NotificationsListView::preferredHeight(int maxHeight) const
{
    if (!showsTiles())
        return size::stateBox;
    return std::min(maxHeight, m_list->contentHeight());
}

// tileOpened() goes out last on both paths, after the dialog has been put on this window's overlay
// or the route pushed.
void NotificationsListView::open(const NotificationWithSender &row)
{
    if (NotificationRows::isRequest(row)) {
        respond(row);
        emit tileOpened();
        return;
    }
    if (m_context.router)
        m_context.router->push(routes::withParameter(routes::match, row.notification.path));
    emit tileOpened();
}

void NotificationsListView::respond(const NotificationWithSender &row)
{
    const auto &texts = appTexts();
    // Without a loaded sender the id comes from the notification itself and the title stands in
    // for the name. If that id is missing too, the dialog still opens but its answer sends
    // nothing.
    const QString senderId = row.sender ? row.sender->id : row.notification.sender.value_or(QString());
    const QString name = row.sender ? row.sender->name : row.notification.title;
    RespondRequestDialog::Texts words;
    words.title = texts.notifications().acceptRequestTitle();
    words.message = texts.notifications().connectionRequest(name);
    words.detail = NotificationRows::subtitle(row);
    words.first = texts.utils().reject();
    words.second = texts.utils().accept();
    const QString thumb = row.sender ? row.sender->thumb : QString();
    auto *dialog = new RespondRequestDialog(words, {peoplestyle::colour::reject, peoplestyle::colour::accept}, name,
                                            QUrl(thumb), imageCache());
    // The dialog is the context of the connection and can outlast this view, so the handler holds
    // copies of what it needs and not this.
    const NotificationsContext::Invoke invoke = m_context.invoke;
    connect(dialog, &ModalBarrier::finished, dialog, [invoke, senderId](int result) {
        if (result == ModalBarrier::dismissed || senderId.isEmpty() || !invoke)
            return;
        // Closing without an answer has returned above, so each result other than accepted counts
        // as a rejection.
        const QString command = result == ModalBarrier::accepted ? QString(realtime::commands::acceptRequest)
                                                                 : QString(realtime::commands::rejectConnection);
        invoke(command, QJsonObject{{QStringLiteral("user"), senderId}});
    });
    OverlayHost::of(window()).openModal(dialog);
}
