/*
 * Puts the title and the conversation list into a side panel and, beside it, a stack of two pages:
 * the greeting and the chat. A partner given to the constructor and one chosen in the list both go
 * through select(), which remembers the partner, marks its row, hands it to the chat view and
 * brings that view to the front. Nothing here leads back to the greeting. The add-friend button
 * floats over the panel outside its layout, so an event filter moves it back to the corner when
 * the panel is resized.
 */
#include "screens/chat/chat_page.h"

#include "components/i18n/language_follower.h"
#include "components/layout/side_panel_layout.h"
#include "components/style/app_style.h"
#include "components/text/animated_title.h"
#include "models/route_names.h"
#include "router/router.h"
#include "screens/chat/add_friend_button.h"
#include "screens/chat/conversation_list.h"
#include "screens/chat/conversation_style.h"
#include "screens/chat/user_chat_view.h"
#include "screens/chat/user_chats_view.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace conversationstyle;

namespace {

constexpr qreal kTitleSpacing = 2;

// The side panel's shade and its line on the right edge.
class ChatSidePanel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(colour::sidePanel));
        painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(colour::sideLine));
    }
};

} // namespace

// The initialisers run in the order the members are declared. m_context comes first, so the views
// below it read the filled member; the parameter has been moved from by then.
ChatPage::ChatPage(ChatContext context, std::optional<ChatUser> partner, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_side(new ChatSidePanel)
    , m_title(new AnimatedTitle)
    , m_conversations(new UserChatsView(m_context.chats, m_context.loadImage))
    , m_main(nullptr)
    , m_sayHi(new QLabel)
    , m_chat(new UserChatView(m_context))
    , m_addFriend(nullptr)
{
    setObjectName(QStringLiteral("ChatPage"));
    if (m_context.now)
        m_conversations->list()->setClock(m_context.now);
    m_side->setObjectName(QStringLiteral("chatSidePanel"));
    m_title->setObjectName(QStringLiteral("chatTitle"));
    m_title->setTextFont(style::displayFont(size::titleFont));
    m_title->setLetterSpacing(kTitleSpacing);
    m_title->setAccessibleName(QString());
    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, style::spacing::xl, 0, 0);
    side->setSpacing(0);
    side->addWidget(m_title);
    side->addSpacing(style::spacing::sm);
    side->addWidget(m_conversations, 1);

    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("chatMainArea"));
    m_main = new QStackedLayout(main);
    m_sayHi->setObjectName(QStringLiteral("chatSayHi"));
    m_sayHi->setAlignment(Qt::AlignCenter);
    m_sayHi->setTextFormat(Qt::PlainText);
    m_sayHi->setFont(style::bodyFont(size::sayHiFont));
    m_sayHi->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(colour::sayHi).name(QColor::HexArgb)));
    // A QStackedLayout shows the first widget it is given, so the greeting has to go in before the
    // chat to be the page seen until select() runs.
    m_main->addWidget(m_sayHi);
    m_main->addWidget(m_chat);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SidePanelLayout(main, m_side, size::sidePanel, this));

    // Over the conversations' corner: at the page's corner it would cover the chat's send button.
    m_addFriend = new AddFriendButton(m_side);
    // The lambda holds a QPointer, which turns null when the router is destroyed; a click after
    // that does nothing.
    QPointer<Router> router = m_context.router;
    connect(m_addFriend, &QAbstractButton::clicked, this, [router] {
        if (router)
            router->pushNamed(QString::fromLatin1(routes::names::friendships));
    });
    connect(m_conversations, &UserChatsView::chosen, this, &ChatPage::select);
    setTabOrder(m_conversations->list(), m_addFriend);
    m_side->installEventFilter(this);

    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Comes last because select() needs the list, the chat view and the stack. The chats need not
    // be there yet: the list keeps the id and marks the row once a rebuild brings it.
    if (partner)
        select(*partner);
}

void ChatPage::retranslate()
{
    m_title->setText(appTexts().chat().messages());
    m_sayHi->setText(appTexts().chat().sayHi());
}

void ChatPage::select(const ChatUser &partner)
{
    m_selected = partner;
    m_conversations->list()->setSelectedPartner(partner.id);
    m_chat->setUser(partner);
    m_main->setCurrentWidget(m_chat);
}

bool ChatPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_side && event->type() == QEvent::Resize)
        placeButton();
    // The resize is only observed here: the base returns false, so the panel still handles the
    // event itself.
    return QWidget::eventFilter(watched, event);
}

void ChatPage::placeButton()
{
    const int margin = style::spacing::l;
    m_addFriend->move(m_side->width() - m_addFriend->width() - margin,
                      m_side->height() - m_addFriend->height() - margin);
    // The list is the button's sibling in the panel; staying on top keeps the button visible and
    // clickable where they overlap.
    m_addFriend->raise();
}
