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
    const OutgoingChatMessage message{QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(conversation),
                                      std::move(content), type};
    std::exception_ptr failure;
    try {
        if (!sockets)
            throw std::runtime_error("no realtime service to send through");
        co_await sendChatMessage(sockets, message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logFailure(QStringLiteral("ChatInput: the message could not be stored, it stays in the field: "), failure);
    if (context)
        showErrorToast(context, appTexts().chat().errors().notSaved());
    co_return false;
}

QHBoxLayout *inputRow(QWidget *owner, MessageComposer *composer, SendButton *send)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(composer, 1, Qt::AlignBottom);
    row->addWidget(send, 0, Qt::AlignBottom);
    return row;
}

// The "@word" the cursor stands in or right after, with where it starts; none without one.
std::optional<std::pair<int, QString>> wordAtCursor(const QTextCursor &cursor)
{
    const QString block = cursor.block().text();
    const int at = cursor.positionInBlock();
    int start = at;
    while (start > 0 && !block.at(start - 1).isSpace())
        --start;
    const QString word = block.mid(start, at - start);
    if (!word.startsWith(u'@'))
        return std::nullopt;
    return std::make_pair(cursor.block().position() + start, word.mid(1));
}

} // namespace

QList<UserData> mentionMatches(const QList<UserData> &users, const QString &word)
{
    QList<UserData> found;
    for (const UserData &user : users) {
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
        m_send->setAccessibleName(appTexts().chat().message());
    });
    m_send->setAccessibleName(appTexts().chat().message());
}

void UserChatInput::send()
{
    const QString text = m_composer->toPlainText();
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    spawn(deliver(text), QStringLiteral("UserChatInput"));
}

QCoro::Task<> UserChatInput::deliver(QString text)
{
    const AliveCheck alive(this);
    const bool stored = co_await storeTyped(m_sockets, m_conversation, text, ChatMessageType::user, this);
    if (!alive)
        co_return;
    m_sending = false;
    if (stored)
        m_composer->letGo(text);
    m_composer->setFocus();
}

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
    , m_loading(new QLabel(this))
    , m_composer(new MessageComposer(m_fieldRow))
    , m_send(new SendButton(m_fieldRow))
    , m_popup(nullptr)
{
    setObjectName(QStringLiteral("matchChatInput"));
    m_ended->setObjectName(QStringLiteral("matchEnded"));
    m_ended->setAlignment(Qt::AlignCenter);
    m_ended->setContentsMargins(16, 16, 16, 16);
    m_ended->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 222); color: white;"));
    auto *joinLayout = new QHBoxLayout(m_joinSlot);
    joinLayout->setContentsMargins(16, 8, 16, 8);
    inputRow(m_fieldRow, m_composer, m_send);
    m_loading->setObjectName(QStringLiteral("mentionsLoading"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_ended);
    m_pages->addWidget(m_joinSlot);
    m_pages->addWidget(m_fieldRow);
    m_pages->addWidget(m_loading);
    new MentionHighlighter(m_composer->document());
    m_composer->installEventFilter(this);

    connect(m_composer, &MessageComposer::submitted, this, &MatchChatInput::send);
    connect(m_send, &QAbstractButton::clicked, this, &MatchChatInput::send);
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this] {
        m_send->setActive(!m_composer->toPlainText().isEmpty());
        updateMentions();
    });
    connect(m_composer, &QPlainTextEdit::cursorPositionChanged, this, &MatchChatInput::updateMentions);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    setMatch(m_match);
}

void MatchChatInput::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_ended->setText(texts.match().matchEnded());
    m_composer->retranslate();
    m_send->setAccessibleName(texts.chat().message());
    m_loading->setText(texts.errors().local().loadingUsers());
}

void MatchChatInput::setMatch(const MatchData &match)
{
    m_match = match;
    if (match.status == MatchStatus::cancelled || match.status == MatchStatus::finished) {
        m_pages->setCurrentWidget(m_ended);
        return;
    }
    const bool player = match.joined.contains(m_me) || match.user == m_me;
    if (!player) {
        if (!m_joinButton && m_makeJoinButton) {
            m_joinButton = m_makeJoinButton(m_joinSlot);
            m_joinSlot->layout()->addWidget(m_joinButton);
        }
        m_pages->setCurrentWidget(m_joinSlot);
        return;
    }
    m_pages->setCurrentWidget(m_fieldRow);
    if (!m_loadStarted) {
        m_loadStarted = true;
        spawn(loadCandidates(), QStringLiteral("MatchChatInput"));
    }
}

QCoro::Task<> MatchChatInput::loadCandidates()
{
    const AliveCheck alive(this);
    const QStringList ids = mentionCandidateIds(m_match, m_me);
    UserRepository *users = m_users;
    std::exception_ptr failure;
    QList<UserData> loaded;
    try {
        if (!ids.isEmpty())
            loaded = co_await users->getUsersByIds(ids);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        logFailure(QStringLiteral("MatchChatInput: loading the players to mention failed: "), failure);
        m_pages->setCurrentWidget(m_loading);
        co_return;
    }
    m_candidates = std::move(loaded);
    m_loaded = true;
    emit candidatesLoaded();
}

void MatchChatInput::updateMentions()
{
    if (!m_popup) {
        m_popup = new MentionPopup(window());
        connect(m_popup, &MentionPopup::chosen, this, &MatchChatInput::chooseMention);
    }
    const auto word = wordAtCursor(m_composer->textCursor());
    m_popup->showFor(word ? mentionMatches(m_candidates, word->second) : QList<UserData>{}, m_fieldRow);
}

void MatchChatInput::chooseMention(const UserData &user)
{
    QTextCursor cursor = m_composer->textCursor();
    const auto word = wordAtCursor(cursor);
    if (!word)
        return;
    cursor.setPosition(word->first);
    cursor.setPosition(m_composer->textCursor().position(), QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("@") + user.username + QStringLiteral(" "));
    m_composer->setTextCursor(cursor);
    m_popup->hide();
    m_composer->setFocus();
}

bool MatchChatInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_composer && event->type() == QEvent::KeyPress && m_popup
        && m_popup->handleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    if (watched == m_composer && event->type() == QEvent::FocusOut && m_popup)
        m_popup->hide();
    return QWidget::eventFilter(watched, event);
}

void MatchChatInput::send()
{
    const QString text = m_composer->toPlainText();
    if (text.isEmpty() || m_sending)
        return;
    m_sending = true;
    if (m_popup)
        m_popup->hide();
    spawn(deliver(text), QStringLiteral("MatchChatInput"));
}

QCoro::Task<> MatchChatInput::deliver(QString text)
{
    const AliveCheck alive(this);
    const bool stored = co_await storeTyped(m_sockets, m_match.id, text, ChatMessageType::match, this);
    if (!alive)
        co_return;
    m_sending = false;
    if (stored)
        m_composer->letGo(text);
    m_composer->setFocus();
}
