/*
 * Shows a conversation and turns what happens on it into actions. The messages, the expanded keys,
 * the clock and the language go through rebuild, which makes the model's rows anew. Clicks on a
 * bubble's areas come back as a row key, an area and a value, and fold text, open links or ask for
 * a removal; a right click opens the copy menu. In user chats, scrolling, resizing and changed
 * rows start a short timer, after which read receipts go out for the messages in view.
 */
#include "screens/chat/message_list.h"

#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/lists/keyed_list_view.h"
#include "models/recipient_status_update.h"
#include "platform/app_log.h"
#include "realtime/realtime_protocol.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/message_context_menu.h"
#include "services/sockets_service.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The receipts this process has sent, per signed-in user: once per sign-in is enough, the
// server's answer moves the row's status.
QSet<QString> &sentReceipts()
{
    static QSet<QString> sent;
    return sent;
}

constexpr int kSettleMs = 150;

} // namespace

MessageList::MessageList(MessageListKind kind, QString me, SocketsService *sockets, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_me(std::move(me))
    , m_sockets(sockets)
    , m_delegate(new MessageDelegate(&m_model, kind, this))
    , m_view(new KeyedListView(this))
    , m_now([] { return QDateTime::currentDateTime(); })
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setObjectName(QStringLiteral("messageList"));
    m_view->setAccessibleName(appTexts().chat().messages());
    m_view->setModel(&m_model);
    m_view->setRowDelegate(m_delegate);
    m_view->setReversed(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    // Both are watched: context menus and resizes arrive at the viewport, key presses at the view
    // itself.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    layout->addWidget(m_view);

    // The messages are given newest first, so the end of the list is its oldest message and
    // nearing it asks for older ones.
    connect(m_view, &KeyedListView::nearEnd, this, &MessageList::olderWanted);
    connect(m_view, &KeyedListView::hitAreaClicked, this, &MessageList::onHitArea);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &MessageList::checkReadReceipts);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &MessageList::scheduleReceiptCheck);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &MessageList::scheduleReceiptCheck);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &MessageList::scheduleReceiptCheck);
    followLanguage(this, [this] {
        m_view->setAccessibleName(appTexts().chat().messages());
        // Cached layouts hold translated words such as the fold and remove links, so they are
        // dropped before the rows are rebuilt.
        m_delegate->forgetLayouts();
        rebuild();
    });
}

void MessageList::setMessages(const QList<ChatMessageWithUser> &newestFirst)
{
    m_messages = newestFirst;
    rebuild();
}

void MessageList::setEndReached(bool reached)
{
    m_view->setEndReached(reached);
}

void MessageList::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    rebuild();
}

void MessageList::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    m_openUrl = std::move(opener);
}

void MessageList::setPictureLoader(ListPictures::Loader loadImage)
{
    // The delegate's function reads m_pictures at each call instead of keeping the pointer, so
    // replacing the object leaves it nothing stale. A picture that becomes ready needs a repaint
    // only, as the avatar's rectangle does not depend on it.
    delete m_pictures;
    m_pictures = new ListPictures(std::move(loadImage), chatstyle::avatar, this);
    connect(m_pictures, &ListPictures::ready, m_view->viewport(), qOverload<>(&QWidget::update));
    m_delegate->setPictures([this](const QString &url) { return m_pictures->picture(url, devicePixelRatioF()); });
    m_view->viewport()->update();
}

// The expanded keys are kept outside the rows, so an unfolded message stays unfolded when new
// messages replace the list.
void MessageList::rebuild()
{
    m_model.setRows(messageRows(m_messages, m_me, m_expanded, m_now(), appTexts()));
}

void MessageList::onHitArea(const QString &key, int area, const QString &value)
{
    switch (area) {
    case MessageLayout::textArea:
    case MessageLayout::moreArea: {
        const int row = m_model.rowOf(key);
        // Only a text that folds reacts to a click on it.
        if (row < 0)
            return;
        const auto &layout
            = static_cast<const MessageLayout &>(m_delegate->layoutOf(QStyleOptionViewItem(), m_model.index(row, 0)));
        // A text that was expanded and no longer folds, for instance in a wider window, has no
        // fold link but still has its key; the click then clears the key.
        if (layout.more.isNull() && !m_expanded.contains(key))
            return;
        // remove() returns whether the key was there, so these lines toggle it.
        if (!m_expanded.remove(key))
            m_expanded.insert(key);
        rebuild();
        return;
    }
    case MessageLayout::linkArea: {
        QUrl url = QUrl::fromUserInput(value);
        if (value.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            url = QUrl(QStringLiteral("https://") + value);
        // The log names the message, never what it says (the address is part of its text).
        if (!m_openUrl(url))
            appLog().error(QStringLiteral("Could not launch a link of message ") + key);
        return;
    }
    case MessageLayout::mentionArea: appLog().debug(QStringLiteral("Mention in message ") + key); return;
    case MessageLayout::removeArea: emit removeFailedWanted(value); return;
    default: return;
    }
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard's way to "Remove": Delete on a refused message of one's own.
    if (watched == m_view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Without a refused message as the current row, the key press goes on to the normal
        // handling.
        const int row = m_model.rowOf(m_view->currentKey());
        if (row >= 0 && !m_model.row(row).failure.isEmpty()) {
            emit removeFailedWanted(m_model.row(row).item.message.id);
            return true;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = m_view->indexAt(menuEvent->pos());
        if (index.isValid()) {
            openMenu(m_model.row(index.row()).key(), menuEvent->pos());
            return true;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        scheduleReceiptCheck();
    return QWidget::eventFilter(watched, event);
}

void MessageList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleReceiptCheck();
}

// The point is in the viewport's coordinates and the layout in the row's, so the row's top left is
// subtracted before the test. A click beside the bubble opens nothing.
void MessageList::openMenu(const QString &key, QPoint viewportPoint)
{
    const int row = m_model.rowOf(key);
    if (row < 0)
        return;
    const QModelIndex index = m_model.index(row, 0);
    const QRect rowRect = m_view->visualRect(index);
    QStyleOptionViewItem option;
    // The layout is asked for with the row's real rectangle, so the bubble tested is laid out for
    // the width on screen.
    option.rect = rowRect;
    const auto &layout = static_cast<const MessageLayout &>(m_delegate->layoutOf(option, index));
    const MessageRow &message = m_model.row(row);
    if (!layout.bubble.contains(viewportPoint - rowRect.topLeft()))
        return;
    QWidget *window = this->window();
    const QPoint bubbleLeft = m_view->viewport()->mapTo(window, rowRect.topLeft() + layout.bubble.topLeft().toPoint());
    const QPoint pointer = m_view->viewport()->mapTo(window, viewportPoint);
    const bool match = m_kind == MessageListKind::match;
    const MenuBubble kind = match ? (message.own ? MenuBubble::ownMatch : MenuBubble::otherMatch)
                                  : (message.own ? MenuBubble::ownUser : MenuBubble::receivedUser);
    auto *menu = new MessageContextMenu(kind, window);
    // Copied now, because the row may be replaced while the menu is open. It is the whole message,
    // not the shortened text the bubble may show.
    const QString content = message.item.message.content;
    QPointer<MessageList> self(this);
    connect(menu, &MessageContextMenu::copyChosen, this, [self, content] {
        QApplication::clipboard()->setText(content);
        if (self)
            showToast(self, appTexts().utils().messageCopied(), ToastKind::standard, std::chrono::seconds(1));
    });
    // The menu is placed by the bubble's left edge across and by the pointer down, both in window
    // coordinates.
    menu->popUpAt(messageMenuPosition(kind, bubbleLeft.x(), int(layout.bubble.width()), pointer.y(), window->size()));
    emit menuOpened(menu);
}

// Each call starts the 150 ms again, so a check runs once things are at rest: calls at 0, 100 and
// 200 ms lead to one check at 350. Match chats and lists without a socket service send no
// receipts.
void MessageList::scheduleReceiptCheck()
{
    if (m_kind == MessageListKind::user && m_sockets)
        m_settle.start();
}

// The conditions are tested again here, as the list may have been hidden while the timer ran; what
// is not on screen does not count as read.
void MessageList::checkReadReceipts()
{
    if (m_kind != MessageListKind::user || !m_sockets || !isVisible())
        return;
    const QRect viewport = m_view->viewport()->rect();
    if (m_model.rowCount() == 0)
        return;
    // Only the rows in view are looked at, however long the conversation.
    const QModelIndex top = m_view->indexAt(QPoint(viewport.center().x(), viewport.top()));
    const QModelIndex bottom = m_view->indexAt(QPoint(viewport.center().x(), viewport.bottom()));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : m_model.rowCount() - 1;
    QSet<QString> &sent = sentReceipts();
    for (int row = first; row <= last; ++row) {
        const MessageRow &message = m_model.row(row);
        // Only another user's confirmed message that still has the status "sent" needs a receipt.
        if (message.own || message.item.message.sendState != SendState::confirmed
            || message.item.message.status != ChatMessageStatus::sent)
            continue;
        // The user is part of the key, so for user "u1" and message "42" it is "u1/42", and
        // another account in the same process keeps receipts of its own.
        const QString receipt = m_me + u'/' + message.item.message.id;
        if (sent.contains(receipt))
            continue;
        // Where an edge of the viewport has no row, the range runs to the model's first or last
        // row; this test drops the rows out of view.
        if (!m_view->visualRect(m_model.index(row, 0)).intersects(viewport))
            continue;
        // Noted before the call, so a check that runs before the server's answer has changed the
        // status does not send the receipt twice.
        sent.insert(receipt);
        // The log names the message, never its text.
        appLog().debug(QStringLiteral("Read receipt for message ") + message.item.message.id);
        m_sockets->invoke(QString(realtime::commands::updateRecipientStatus),
                          RecipientStatusUpdate{message.item.message.id, ChatMessageStatus::read}.toJson());
    }
}
