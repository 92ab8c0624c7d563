/*
 * Shows one conversation's state as one of four stacked pages: progress, error, empty or list.
 * Construction joins the room over the socket and starts the watch on the holder; from then on
 * every state change runs refresh, which feeds the list and picks the page. Requests go the other
 * way as events, when the list wants older messages or the removal of a refused one. Destruction
 * leaves the room and resets the holder, so both pointers, neither of them owned, must still be
 * valid then.
 */
#include "screens/chat/user_chat_messages.h"

#include "blocs/chat/messages_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/centred_label.h"
#include "realtime/realtime_protocol.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/message_list.h"
#include "services/sockets_service.h"

#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr auto kRoomKey = "room";
// These indexes follow the order of the addWidget calls in the constructor; a page added or moved
// there has to be renumbered here.
constexpr int kProgress = 0;
constexpr int kError = 1;
constexpr int kEmpty = 2;
constexpr int kList = 3;

} // namespace

UserChatMessages::UserChatMessages(MessagesBloc *messages, QString room, QString me, SocketsService *sockets,
                                   QWidget *parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_room(std::move(room))
    , m_sockets(sockets)
    , m_pages(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_error(centredLabel(QStringLiteral("userChatMessagesError"), style::fontSize::body, this))
    , m_empty(centredLabel(QStringLiteral("userChatMessagesEmpty"), style::fontSize::body, this))
    , m_list(new MessageList(MessageListKind::user, std::move(me), sockets, this))
{
    setObjectName(QStringLiteral("userChatMessages"));
    auto *progress = new QWidget(this);
    auto *centre = new QVBoxLayout(progress);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_list->setContentsMargins(style::spacing::s, style::spacing::sm, style::spacing::s, style::spacing::sm);
    m_pages->addWidget(progress);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_list);
    connect(m_messages, &BlocBase::stateChanged, this, &UserChatMessages::refresh);
    connect(m_list, &MessageList::olderWanted, this, [this] {
        m_messages->add(MessagesFetchOlderEvent{m_room, ChatMessageType::user});
    });
    connect(m_list, &MessageList::removeFailedWanted, this,
            [this](const QString &id) { m_messages->add(MessagesRemoveFailedEvent{id}); });
    // Without a socket service no room is joined or left, while the holder's messages are still
    // watched and shown.
    if (m_sockets)
        m_sockets->invoke(QString(realtime::commands::joinRoom), QJsonObject{{QString::fromLatin1(kRoomKey), m_room}});
    m_messages->add(MessagesWatchEvent{m_room, std::nullopt});
    followLanguage(this, [this] { retranslate(); });
    // Both calls set the starting content: the labels were created without text, and a state the
    // holder reached before the connection above raises no signal here.
    retranslate();
    refresh();
}

// The room is left first, then the holder drops the conversation. The leave command carries no
// room name, unlike the join.
UserChatMessages::~UserChatMessages()
{
    if (m_sockets)
        m_sockets->invoke(QString(realtime::commands::leaveRoom));
    m_messages->add(MessagesResetEvent{m_room});
}

void UserChatMessages::retranslate()
{
    m_error->setText(appTexts().chat().errors().loadingError());
    m_empty->setText(appTexts().chat().noMessages());
}

void UserChatMessages::refresh()
{
    const MessagesState &state = m_messages->state();
    // The holder's state may still name another conversation, or none. Until it names this one,
    // its rows and end flag are withheld: the list gets no messages, the end counts as not
    // reached, and the progress page stays.
    const bool own = state.conversation == m_room;
    m_list->setEndReached(own && state.hasReachedMax);
    m_list->setMessages(own ? state.messages : QList<ChatMessageWithUser>{});
    // The order matters: an empty list in the initial state means nothing is known yet, so it
    // shows progress, and "no messages" appears only after both initial and failure are ruled out.
    // Failure is tested before the rows, so it shows the error page even with messages loaded.
    if (!own || state.status == BlocStatus::initial)
        m_pages->setCurrentIndex(kProgress);
    else if (state.status == BlocStatus::failure)
        m_pages->setCurrentIndex(kError);
    else if (state.messages.isEmpty())
        m_pages->setCurrentIndex(kEmpty);
    else
        m_pages->setCurrentIndex(kList);
    // The background painted by paintEvent depends on the current page, so it is redrawn with
    // every state.
    update();
}

QString UserChatMessages::shown() const
{
    switch (m_pages->currentIndex()) {
    case kProgress: return QStringLiteral("progress");
    case kError: return QStringLiteral("error");
    case kEmpty: return QStringLiteral("empty");
    default: return QStringLiteral("list");
    }
}

void UserChatMessages::paintEvent(QPaintEvent *)
{
    // Only the list has the panel colour behind it; on the other pages the parent's background
    // shows through.
    if (m_pages->currentIndex() != kList)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(chatstyle::panel));
}
