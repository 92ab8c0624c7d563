/*
 * Shows one of four stacked pages for the bloc's state: a spinner, an empty notice, an error or
 * the conversations. The constructor builds the pages, ties the state signal to refresh() and asks
 * a bloc that is still initial for its first load. After that each state change goes through
 * refresh(), which fills the list and then picks the page.
 */
#include "screens/chat/user_chats_view.h"

#include "blocs/chat/user_chats_bloc.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/centred_label.h"
#include "screens/chat/conversation_list.h"
#include "screens/chat/conversation_style.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The same English text in every language, as the conversation list has always shown it.
constexpr auto kNoMessages = "No messages";

} // namespace

UserChatsView::UserChatsView(std::shared_ptr<UserChatsBloc> chats, ListPictures::Loader loadImage, QWidget *parent)
    : QWidget(parent)
    , m_chats(std::move(chats))
    , m_pages(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_empty(centredLabel(QStringLiteral("userChatsEmpty"), style::fontSize::body, this))
    , m_error(centredLabel(QStringLiteral("userChatsError"), style::fontSize::body, this))
    , m_list(new ConversationList(std::move(loadImage), this))
{
    setObjectName(QStringLiteral("userChatsView"));
    m_spinner->setObjectName(QStringLiteral("userChatsProgress"));
    auto *progress = new QWidget(this);
    auto *centre = new QVBoxLayout(progress);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_empty->setText(QString::fromLatin1(kNoMessages));
    // The order of these calls fixes the indexes: 0 progress, 1 empty, 2 error, 3 list. refresh()
    // selects the spinner page by its 0 and shown() maps the numbers to names, so a page put in
    // between must change both.
    m_pages->addWidget(progress);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_list);
    connect(m_list, &ConversationList::chosen, this, &UserChatsView::chosen);
    if (m_chats) {
        connect(m_chats.get(), &BlocBase::stateChanged, this, &UserChatsView::refresh);
        // A bloc that is past initial keeps its state and gets no second load or watch from this
        // view.
        if (m_chats->state().status == BlocStatus::initial) {
            m_chats->add(UserChatsLoadMoreEvent{});
            m_chats->add(UserChatsWatchEvent{});
        }
    }
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    refresh();
}

void UserChatsView::retranslate()
{
    m_error->setText(appTexts().chat().errors().loadingChat());
}

void UserChatsView::refresh()
{
    const UserChatsState state = m_chats ? m_chats->state() : UserChatsState{};
    m_list->setChats(state.chats);
    // Conversations outrank a failure: with 3 chats held and a failed status the list stays up,
    // and the error page appears only when there are none.
    if (state.status == BlocStatus::initial)
        m_pages->setCurrentIndex(0);
    else if (!state.chats.isEmpty())
        m_pages->setCurrentWidget(m_list);
    else if (state.status == BlocStatus::failure)
        m_pages->setCurrentWidget(m_error);
    else
        m_pages->setCurrentWidget(m_empty);
}

QString UserChatsView::shown() const
{
    switch (m_pages->currentIndex()) {
    case 0: return QStringLiteral("progress");
    case 1: return QStringLiteral("empty");
    case 2: return QStringLiteral("error");
    default: return QStringLiteral("list");
    }
}
