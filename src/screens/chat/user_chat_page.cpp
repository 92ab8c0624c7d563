/*
 * Hosts the chat view for the partner it is given, or, with no partner, builds no view and sends
 * the router to the root page.
 */
#include "screens/chat/user_chat_page.h"

#include "models/route_names.h"
#include "router/router.h"
#include "screens/chat/user_chat_view.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

UserChatPage::UserChatPage(ChatContext context, std::optional<ChatUser> partner, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("UserChatPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!partner) {
        // After the first frame, and only if this is still the page shown.
        QPointer<UserChatPage> self(this);
        // A zero timer fires from the event loop, after the constructor has returned, so the
        // router has had the chance to make this its current page before the comparison.
        QTimer::singleShot(0, this, [self] {
            Router *router = self ? self->m_context.router.data() : nullptr;
            if (router && router->currentPage() == self)
                router->go(QString::fromLatin1(routes::root));
        });
        return;
    }
    m_view = new UserChatView(m_context, this);
    layout->addWidget(m_view);
    m_view->setUser(*partner);
}
