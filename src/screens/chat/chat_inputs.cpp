/*
 * Holds the input rows of the user chat and the match chat, and the path of a typed text. send
 * reads the composer and raises m_sending, deliver waits for storeTyped, and only a stored text is
 * released from the field. The flag allows one text on its way at a time for each input. The match
 * input also switches between three pages, ended, join and field, as setMatch finds the match and
 * the user's part in it. Free functions work out who can be mentioned.
 */
#include "screens/chat/chat_inputs.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "models/outgoing_chat_message.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "components/feedback/feedback.h"
#include "realtime/socket_commands.h"
#include "repositories/user_repository.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/mention_popup.h"
#include "screens/chat/mentions_input.h"
#include "screens/chat/message_composer.h"
#include "services/sockets_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTextBlock>
#include <QUuid>

#include <stdexcept>

namespace {

// Sends the text and answers whether its row is stored: until then the field keeps it, so that
// nothing typed is lost however the send ends. A text that cannot be stored stays, with an error.
QCoro::Task<bool> storeTyped(SocketsService *sockets, QString conversation, QString content, ChatMessageType type,
                             QPointer<QWidget> context)
{
    // The message gets its id here, before any wait, and stays in the coroutine's frame while
    // sendChatMessage works with it.
    const OutgoingChatMessage message{QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(conversation),
                                      std::move(content), type};
    std::exception_ptr failure;
    try {
        // Thrown only to be caught below: a missing service then takes the same path as a failed
        // store, with a log entry, a toast and the text kept.
        if (!sockets)
            throw std::runtime_error("no realtime service to send through");
        co_await sendChatMessage(sockets, message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logFailure(QStringLiteral("ChatInput: the message could not be stored, it stays in the field: "), failure);
    // The widget may have been destroyed during the wait; the failure is then logged without a
    // toast.
    if (context)
        showErrorToast(context, appTexts().chat().errors().notSaved());
    co_return false;
}

// The send button says what it does; "Message" is the field's name. The catalog's one word for
// it is the live room's.
void nameSendButton(SendButton *send)
{
    send->setAccessibleName(appTexts().liveRoom().dialogs().send());
    send->setToolTip(send->accessibleName());
}

QHBoxLayout *inputRow(QWidget *owner, QWidget *field, SendButton *send)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    // Both sit at the bottom, so the button stays beside the last line when the field grows
    // taller.
    row->addWidget(field, 1, Qt::AlignBottom);
    row->addWidget(send, 0, Qt::AlignBottom);
    return row;
}

} // namespace

QList<UserData> mentionMatches(const QList<UserData> &users, const QString &word)
{
    QList<UserData> found;
    for (const UserData &user : users) {
        // A name already typed in full needs no suggestion. This test minds case and the next does
        // not: "anna" drops "anna" but still finds "Anna" and "Joanna". An empty word finds
        // everyone with a name.
        if (user.username == word)
            continue;
        if (user.username.contains(word, Qt::CaseInsensitive))
            found.append(user);
    }
    return found;
}

QStringList mentionCandidateIds(const MatchData &match, const QString &me)
{
    QStringList ids;
    for (const QString &id : match.joined) {
        if (id != me)
            ids << id;
    }
    // match.user may be missing from joined, so it is added at the end, once. With joined a, b, me
    // and user c the result is a, b, c; with user a it is a, b.
    if (match.user != me && !ids.contains(match.user))
        ids << match.user;
    return ids;
}

UserChatInput::UserChatInput(SocketsService *sockets, QString conversation, QWidget *parent)
    : QWidget(parent)
    , m_sockets(sockets)
    , m_conversation(std::move(conversation))
    , m_composer(new MessageComposer(this))
    , m_send(new SendButton(this))
{
    setObjectName(QStringLiteral("userChatInput"));
    inputRow(this, m_composer, m_send);
    connect(m_composer, &MessageComposer::submitted, this, &UserChatInput::send);
    connect(m_send, &QAbstractButton::clicked, this, &UserChatInput::send);
    connect(m_composer, &QPlainTextEdit::textChanged, this,
            [this] { m_send->setActive(!m_composer->toPlainText().isEmpty()); });
    followLanguage(this, [this] {
        m_composer->retranslate();
        nameSendButton(m_send);
    });
    nameSendButton(m_send);
}

void UserChatInput::send()
{
    const QString text = m_composer->toPlainText();
    // A second Enter or click during a send is ignored, and the text stays in the field.
    if (text.isEmpty() || m_sending)
        return;
    // Raised before deliver is called, since the coroutine runs at once up to its first wait and
    // may even finish there. Raised afterwards, the flag could undo deliver's reset and block all
    // later sends.
    m_sending = true;
    spawn(deliver(text), QStringLiteral("UserChatInput"));
}

QCoro::Task<> UserChatInput::deliver(QString text)
{
    // Made before the wait, because the input may be destroyed during it. Past that point members
    // may be touched only after the check.
    const AliveCheck alive(this);
    const bool stored = co_await storeTyped(m_sockets, m_conversation, text, ChatMessageType::user, this);
    if (!alive)
        co_return;
    m_sending = false;
    // letGo is told which text was stored, since the field stays open and more may have been typed
    // meanwhile.
    if (stored)
        m_composer->letGo(text);
    // Focus returns after success and failure alike, for instance when the send button was
    // clicked.
    m_composer->setFocus();
}

// The composer belongs to m_mentions, so m_mentions has to be built first. users is captured as a
// bare pointer and has to outlive the input.
MatchChatInput::MatchChatInput(SocketsService *sockets, UserRepository *users, MatchData match, QString me,
                               std::function<QWidget *(QWidget *)> joinButton, QWidget *parent)
    : QWidget(parent)
    , m_sockets(sockets)
    , m_users(users)
    , m_match(std::move(match))
    , m_me(std::move(me))
    , m_makeJoinButton(std::move(joinButton))
    , m_pages(new QStackedLayout(this))
    , m_ended(new QLabel(this))
    , m_joinSlot(new QWidget(this))
    , m_fieldRow(new QWidget(this))
    , m_mentions(
          new MentionsInput([users](QStringList ids) { return users->getUsersByIds(std::move(ids)); }, m_fieldRow))
    , m_composer(m_mentions->composer())
    , m_send(new SendButton(m_fieldRow))
{
    setObjectName(QStringLiteral("matchChatInput"));
    m_ended->setObjectName(QStringLiteral("matchEnded"));
    m_ended->setAlignment(Qt::AlignCenter);
    m_ended->setContentsMargins(16, 16, 16, 16);
    m_ended->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 222); color: white;"));
    auto *joinLayout = new QHBoxLayout(m_joinSlot);
    joinLayout->setContentsMargins(16, 8, 16, 8);
    inputRow(m_fieldRow, m_mentions, m_send);
    m_pages->addWidget(m_ended);
    m_pages->addWidget(m_joinSlot);
    m_pages->addWidget(m_fieldRow);

    connect(m_composer, &MessageComposer::submitted, this, &MatchChatInput::send);
    connect(m_send, &QAbstractButton::clicked, this, &MatchChatInput::send);
    connect(m_composer, &QPlainTextEdit::textChanged, this,
            [this] { m_send->setActive(!m_composer->toPlainText().isEmpty()); });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Comes last because it chooses among the pages added above.
    setMatch(m_match);
}

void MatchChatInput::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_ended->setText(texts.match().matchEnded());
    nameSendButton(m_send);
}

void MatchChatInput::setPictureLoader(ListPictures::Loader loadImage)
{
    m_mentions->setPictureLoader(std::move(loadImage));
}

MentionPopup *MatchChatInput::mentions() const
{
    return m_mentions->suggestions();
}

const QList<UserData> &MatchChatInput::candidates() const
{
    return m_mentions->candidates();
}

void MatchChatInput::setMatch(const MatchData &match)
{
    m_match = match;
    // Tested before membership, so that players too see the ended page once a match is cancelled
    // or finished.
    if (match.status == MatchStatus::cancelled || match.status == MatchStatus::finished) {
        m_pages->setCurrentWidget(m_ended);
        return;
    }
    // match.user counts as a player even when joined does not list it.
    const bool player = match.joined.contains(m_me) || match.user == m_me;
    if (!player) {
        // The join button is made the first time it is needed and kept for later calls. Without a
        // factory the slot stays empty.
        if (!m_joinButton && m_makeJoinButton) {
            m_joinButton = m_makeJoinButton(m_joinSlot);
            m_joinSlot->layout()->addWidget(m_joinButton);
        }
        m_pages->setCurrentWidget(m_joinSlot);
        return;
    }
    m_pages->setCurrentWidget(m_fieldRow);
    // The players on offer are those of the match as the field first opens.
    m_mentions->load(mentionCandidateIds(match, m_me));
}

void MatchChatInput::send()
{
    const QString text = m_composer->toPlainText();
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    // Closed before the send starts, so that the popup does not stay open over a text already on
    // its way.
    m_mentions->hideSuggestions();
    spawn(deliver(text), QStringLiteral("MatchChatInput"));
}

QCoro::Task<> MatchChatInput::deliver(QString text)
{
    const AliveCheck alive(this);
    // storeTyped takes its own copy of the id, so a setMatch during the wait cannot move the
    // message to another match.
    const bool stored = co_await storeTyped(m_sockets, m_match.id, text, ChatMessageType::match, this);
    if (!alive)
        co_return;
    m_sending = false;
    if (stored)
        m_composer->letGo(text);
    m_composer->setFocus();
}
