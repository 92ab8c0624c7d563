/*
 * Shows one match's messages from a MessagesBloc that other chats may use too. open() and the
 * list's signals send events to the bloc, and each stateChanged comes back through refresh(),
 * which fills the list and picks one of three stacked pages. The bloc's state names one
 * conversation at a time, so its rows count here only while that name equals m_matchId.
 */
#include "screens/chat/match_chat_view.h"

#include "blocs/chat/messages_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/message_list.h"
#include "screens/matches/match_room_view.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>

// The id is copied into m_me before it is moved into the list. That holds because m_me is declared
// ahead of m_list, and members are initialised in the order of their declaration.
MatchChatView::MatchChatView(MessagesBloc *messages, QString matchId, QString me, QWidget *parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_matchId(std::move(matchId))
    , m_me(me)
    , m_pages(new QStackedLayout(this))
    , m_message(new QLabel(this))
    , m_spinner(new Spinner(this))
    , m_list(new MessageList(MessageListKind::match, std::move(me), nullptr, this))
{
    setObjectName(QStringLiteral("matchChatView"));
    m_message->setObjectName(QStringLiteral("matchChatMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    auto *spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_list->setContentsMargins(8, 10, 8, 10);
    // The order of these calls sets the page numbers refresh() and paintEvent() rely on: 0 the
    // text, 1 the spinner, 2 the list.
    m_pages->addWidget(m_message);
    m_pages->addWidget(spinnerBox);
    m_pages->addWidget(m_list);
    connect(m_messages, &BlocBase::stateChanged, this, &MatchChatView::refresh);
    connect(m_list, &MessageList::olderWanted, this, [this] {
        appLog().debug(QStringLiteral("Is bottom: true"));
        m_messages->add(MessagesFetchOlderEvent{m_matchId, ChatMessageType::match});
    });
    connect(m_list, &MessageList::removeFailedWanted, this, [this](const QString &id) {
        if (m_messages)
            m_messages->add(MessagesRemoveFailedEvent{id});
    });
    followLanguage(this, [this] { retranslate(); });
    open();
    // stateChanged only tells of later changes, so the state the bloc already holds is read once
    // here.
    refresh();
}

MatchChatView *MatchChatView::forRoom(MatchRoomView &view, MessagesBloc *messages)
{
    // Made without a parent, so the caller has to place it or delete it. With the chat as
    // receiver, the connection ends when either side is destroyed.
    auto *chat = new MatchChatView(messages, view.shownMatch().id, view.userId());
    connect(&view, &MatchRoomView::shownMatchChanged, chat, &MatchChatView::setMatch);
    return chat;
}

MatchChatView::~MatchChatView()
{
    // Names its match: when another match chat has taken the holder since, this changes nothing.
    if (m_messages)
        m_messages->add(MessagesResetEvent{m_matchId});
}

void MatchChatView::open()
{
    m_messages->add(MessagesFetchOlderEvent{m_matchId, ChatMessageType::match});
    m_messages->add(MessagesWatchEvent{m_matchId, std::nullopt});
}

void MatchChatView::setMatch(const MatchData &row)
{
    // A row of another match is ignored, as is any row while no user id is known.
    if (!m_messages || row.id != m_matchId || m_me.isEmpty())
        return;
    const MessagesState &state = m_messages->state();
    const bool member = row.user == m_me || row.joined.contains(m_me);
    // Only a chat that was refused is opened again. Without the notMember test, each update of the
    // row would fetch once more.
    if (member && state.conversation == m_matchId && state.notMember)
        open();
}

void MatchChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A match chat opened over this one and closed took the holder with it: take it back.
    if (m_messages->state().conversation != m_matchId)
        open();
}

void MatchChatView::refresh()
{
    const MessagesState &state = m_messages->state();
    const bool own = state.conversation == m_matchId;
    // Another conversation's state counts as empty. The first three cases below need own, so such
    // a state ends on the spinner. With messages of its own, the chat keeps its list even when the
    // status is failure.
    const bool empty = !own || state.messages.isEmpty();
    m_list->setEndReached(own && state.hasReachedMax);
    m_list->setMessages(own ? state.messages : QList<ChatMessageWithUser>{});
    retranslate();
    // Not joined yet: the chat's empty panel, as the join button under it says why.
    if (own && empty && state.notMember)
        m_pages->setCurrentIndex(2);
    else if (own && empty && state.status == BlocStatus::failure)
        m_pages->setCurrentIndex(0);
    else if (own && empty && state.hasReachedMax)
        m_pages->setCurrentIndex(0);
    else if (empty)
        m_pages->setCurrentIndex(1);
    else
        m_pages->setCurrentIndex(2);
}

void MatchChatView::retranslate()
{
    const MessagesState &state = m_messages->state();
    const TextCatalog &texts = appTexts();
    // The text depends on the status as well as the language, which is why refresh() comes through
    // here too.
    m_message->setText(state.status == BlocStatus::failure ? texts.chat().errors().loadingChat()
                                                           : texts.chat().noMessages());
}

void MatchChatView::paintEvent(QPaintEvent *)
{
    // The panel colour belongs to the list page alone. The text and the spinner stand on whatever
    // lies behind this widget.
    if (m_pages->currentIndex() != 2)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(chatstyle::panel));
}
