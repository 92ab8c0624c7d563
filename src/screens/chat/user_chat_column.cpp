/*
 * Puts one open chat together: it takes a message holder from the context, or makes a plain one,
 * asks it for the first page, and stacks header, message area and input over it. The area and the
 * input get the conversation's id and the socket service as plain pointers, so the column must
 * keep both the holder and the service alive longer than them.
 */
#include "screens/chat/user_chat_column.h"

#include "blocs/chat/messages_bloc.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/chat_user_header.h"
#include "screens/chat/message_list.h"
#include "screens/chat/user_chat_messages.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kInputGap = 3;
constexpr int kBottomGap = 5;

} // namespace

UserChatColumn::UserChatColumn(const ChatUser &partner, const FriendshipData &friendship, const ChatContext &context,
                               QWidget *parent)
    : QWidget(parent)
    , m_partner(partner)
    , m_conversation(friendship.id)
    , m_sockets(context.sockets)
    , m_messages(context.makeMessages ? context.makeMessages() : std::make_unique<MessagesBloc>())
{
    setObjectName(QStringLiteral("userChatColumn"));
    // The area built below watches the conversation but fetches only when its list wants older
    // messages, so the first page has to be requested here.
    m_messages->add(MessagesFetchOlderEvent{m_conversation, ChatMessageType::user});
    m_header = new ChatUserHeader(partner, context.images, this);
    const QString me = context.me ? context.me() : QString();
    m_area = new UserChatMessages(m_messages.get(), m_conversation, me, context.sockets.get(), this);
    if (context.now)
        m_area->list()->setClock(context.now);
    m_input = new UserChatInput(context.sockets.get(), m_conversation, this);
    // The click handler keeps a guarded pointer and the finished path, because the context is a
    // reference that need not outlive the constructor. If the router has gone, a click does
    // nothing.
    QPointer<Router> router = context.router;
    const QString profile = routes::withParameter(routes::userProfile, partner.id);
    connect(m_header, &QAbstractButton::clicked, this, [router, profile] {
        if (router)
            router->push(profile);
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_area, 1);
    column->addSpacing(kInputGap);
    column->addWidget(m_input);
    column->addSpacing(kBottomGap);
    setTabOrder(m_header, m_input);
}

// Left to QWidget, the children would be deleted only after the members, and the area's destructor
// would then post its reset to a holder already destroyed. Deleting the area also takes it off the
// child list, so it is not deleted twice.
UserChatColumn::~UserChatColumn()
{
    // The message area leaves its room and resets the holder before the holder and the
    // connection go.
    delete m_area;
}
