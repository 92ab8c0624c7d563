/*
 * Shows the chat with one partner at a time, in a stack of a progress page, an error page and the
 * current column. setUser drops the old column, shows progress and starts lookUp, a coroutine that
 * waits for the friendship and then adds a new column or turns to the error page. Each change of
 * partner raises a generation number, and a look-up that resumes with an older number leaves the
 * view untouched.
 */
#include "screens/chat/user_chat_view.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/chat/user_chat_column.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The two fixed pages keep these indexes because a column is added behind them and leaves the
// stack when deleted; the column itself is therefore selected and recognised by its pointer, not
// by an index.
constexpr int kProgress = 0;
constexpr int kError = 1;

} // namespace

UserChatView::UserChatView(ChatContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_pages(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("userChatView"));
    auto *progress = new QWidget(this);
    auto *centre = new QVBoxLayout(progress);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_error->setObjectName(QStringLiteral("userChatError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(style::bodyFont(style::fontSize::body));
    m_error->setStyleSheet(QStringLiteral("color: white"));
    m_pages->addWidget(progress);
    m_pages->addWidget(m_error);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void UserChatView::retranslate()
{
    m_error->setText(appTexts().chat().errors().loadingChat());
}

void UserChatView::setUser(const ChatUser &partner)
{
    // Choosing the same partner again keeps the column, and with it whatever the input and the
    // list hold.
    if (m_partner && m_partner->id == partner.id)
        return;
    m_partner = partner;
    // If A is chosen as generation 1 and B as 2 before A's answer arrives, A's look-up resumes
    // with 1, finds 2 and ends without a column.
    const quint64 generation = ++m_generation;
    // The column goes with its partner: its message area leaves the room, its holder closes.
    delete m_column.data();
    m_pages->setCurrentIndex(kProgress);
    spawn(lookUp(partner, generation), QStringLiteral("UserChatView"));
}

// The partner is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first suspension.
QCoro::Task<> UserChatView::lookUp(ChatUser partner, quint64 generation)
{
    const AliveCheck alive(this);
    // The function is copied into the coroutine's frame, so it stays valid through the wait even
    // if the view and its context are destroyed.
    const ChatContext::FriendshipLookup lookup = m_context.openUserChat;
    std::optional<FriendshipData> friendship;
    if (lookup) {
        try {
            QCoro::Task<FriendshipData> finding = lookup(partner.id);
            friendship = co_await std::move(finding);
        } catch (...) {
            // A failure is logged and leaves the friendship empty, then passes the same check as
            // an answer, so an outdated one cannot put the error page over the present partner. A
            // context without a look-up ends on the error page too.
            logFailure(QStringLiteral("UserChatView: the chat's friendship could not be had: "),
                       std::current_exception());
        }
    }
    // Gone, or another partner chosen meanwhile: this answer is not shown.
    if (!alive || generation != m_generation)
        co_return;
    if (!friendship) {
        m_pages->setCurrentIndex(kError);
        co_return;
    }
    m_column = new UserChatColumn(partner, *friendship, m_context, this);
    m_pages->addWidget(m_column);
    m_pages->setCurrentWidget(m_column);
    emit columnShown(partner.id);
}

QString UserChatView::shown() const
{
    // The guarded pointer turns null when the column is deleted, and the answer then comes from
    // the fixed pages.
    if (m_column && m_pages->currentWidget() == m_column)
        return QStringLiteral("chat");
    return m_pages->currentIndex() == kError ? QStringLiteral("error") : QStringLiteral("progress");
}
