/*
 * Wraps the message field so that typing "@word" suggests users to mention. load() fetches the
 * candidates once, and m_state goes from idle through loading to loaded or failed while the stack
 * shows the field, the spinner or the failure text. Each change of text or cursor looks up the
 * word at the cursor, filters the candidates and hands the matches to the popup. choose() writes
 * the picked user name back into the field.
 */
#include "screens/chat/mentions_input.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/mention_popup.h"
#include "screens/chat/message_composer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>

#include <optional>

namespace {

// The "@word" the cursor stands in or right after, with where it starts; none without one.
std::optional<std::pair<int, QString>> wordAtCursor(const QTextCursor &cursor)
{
    // Only the text left of the cursor counts. In "hi @anna" with the cursor after "@an", the walk
    // back stops at 3 and the result is 3 with "an". A lone "@" gives an empty word, which differs
    // from no word.
    const QString block = cursor.block().text();
    const int at = cursor.positionInBlock();
    int start = at;
    while (start > 0 && !block.at(start - 1).isSpace())
        --start;
    const QString word = block.mid(start, at - start);
    if (!word.startsWith(u'@'))
        return std::nullopt;
    // The start is turned from a place in the block into one in the document, as choose() passes
    // it to setPosition().
    return std::make_pair(cursor.block().position() + start, word.mid(1));
}

} // namespace

MentionsInput::MentionsInput(UsersLoader loadUsers, QWidget *parent)
    : QWidget(parent)
    , m_loadUsers(std::move(loadUsers))
    , m_pages(new QStackedLayout(this))
    , m_spinner(new Spinner(nullptr, 24, 2.5))
    , m_spinnerPage(new QWidget(this))
    , m_failure(new QLabel(this))
    , m_composer(new MessageComposer(this))
{
    setObjectName(QStringLiteral("mentionsInput"));
    // As tall as the field (1 to 5 lines), whichever page shows: the row keeps its height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_spinner->setObjectName(QStringLiteral("mentionsSpinner"));
    m_failure->setObjectName(QStringLiteral("mentionsLoading"));
    m_failure->setAlignment(Qt::AlignCenter);
    auto *centre = new QVBoxLayout(m_spinnerPage);
    centre->setContentsMargins(0, 0, 0, 0);
    // The spinner was made without a parent; adding it to this layout gives it to the page.
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_composer);
    m_pages->addWidget(m_spinnerPage);
    m_pages->addWidget(m_failure);
    // The document becomes the highlighter's parent and deletes it, so no pointer is kept.
    new MentionHighlighter(m_composer->document());
    m_composer->installEventFilter(this);
    connect(m_composer, &QPlainTextEdit::textChanged, this, &MentionsInput::updateSuggestions);
    // Arrow keys and clicks can move the cursor into or out of a word without changing the text.
    connect(m_composer, &QPlainTextEdit::cursorPositionChanged, this, &MentionsInput::updateSuggestions);
    // The field grows and shrinks with its lines; the row follows.
    connect(m_composer->document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

// The field's own height (it fixes it by its lines): the stack would take a text field's large
// default instead.
QSize MentionsInput::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_composer->maximumHeight());
}

QSize MentionsInput::minimumSizeHint() const
{
    return QSize(QWidget::minimumSizeHint().width(), m_composer->maximumHeight());
}

void MentionsInput::retranslate()
{
    m_composer->retranslate();
    m_failure->setText(appTexts().errors().local().loadingUsers());
}

void MentionsInput::setPictureLoader(ListPictures::Loader loadImage)
{
    // Read only when updateSuggestions() creates the popup, so a loader set after that has no
    // effect.
    m_loadImage = std::move(loadImage);
}

void MentionsInput::load(const QStringList &candidateIds)
{
    // One load per widget: a call during a load, or after one has ended or failed, does nothing.
    if (m_state != State::idle)
        return;
    m_state = State::loading;
    // Nobody else to mention: nothing to wait for.
    if (candidateIds.isEmpty() || !m_loadUsers) {
        m_state = State::loaded;
        // Emitted before load() returns, so a listener has to be connected before the call.
        emit candidatesLoaded();
        return;
    }
    m_pages->setCurrentWidget(m_spinnerPage);
    spawn(loadCandidates(candidateIds), QStringLiteral("MentionsInput"));
}

QCoro::Task<> MentionsInput::loadCandidates(QStringList ids)
{
    const AliveCheck alive(this);
    // The coroutine may outlive this widget, so it runs a copy of the loader and not the member.
    const UsersLoader loadUsers = m_loadUsers;
    std::exception_ptr failure;
    QList<UserData> loaded;
    try {
        loaded = co_await loadUsers(std::move(ids));
    } catch (...) {
        // Kept for later, so that success and failure both pass the alive test before a member is
        // touched.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        logFailure(QStringLiteral("MentionsInput: loading the players to mention failed: "), failure);
        m_state = State::failed;
        // The field stays hidden behind the failure text, and candidatesLoaded is not emitted.
        m_pages->setCurrentWidget(m_failure);
        co_return;
    }
    m_candidates = std::move(loaded);
    m_state = State::loaded;
    m_pages->setCurrentWidget(m_composer);
    emit candidatesLoaded();
}

void MentionsInput::hideSuggestions()
{
    if (m_popup)
        m_popup->hide();
}

void MentionsInput::updateSuggestions()
{
    // Created on first use, since window() can still change between the constructor and the moment
    // the widget is placed in its window.
    if (!m_popup) {
        m_popup = new MentionPopup(window(), m_loadImage);
        connect(m_popup, &MentionPopup::chosen, this, &MentionsInput::choose);
    }
    const auto word = wordAtCursor(m_composer->textCursor());
    // No word means an empty list, which makes showFor() hide the popup.
    m_popup->showFor(word ? mentionMatches(m_candidates, word->second) : QList<UserData>{}, this);
}

void MentionsInput::choose(const UserData &user)
{
    QTextCursor cursor = m_composer->textCursor();
    const auto word = wordAtCursor(cursor);
    if (!word)
        return;
    cursor.setPosition(word->first);
    // The edit's own cursor has not moved, since textCursor() returns a copy; the selection
    // therefore runs from the "@" to where the user stands.
    cursor.setPosition(m_composer->textCursor().position(), QTextCursor::KeepAnchor);
    // Replaces the selection. Text right of the cursor stays, and the final space ends the word,
    // so wordAtCursor() finds none afterwards.
    cursor.insertText(QStringLiteral("@") + user.username + QStringLiteral(" "));
    m_composer->setTextCursor(cursor);
    m_popup->hide();
    m_composer->setFocus();
}

bool MentionsInput::eventFilter(QObject *watched, QEvent *event)
{
    // A key the popup took stops here. Enter then picks a user and never reaches the field.
    if (watched == m_composer && event->type() == QEvent::KeyPress && m_popup
        && m_popup->handleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    // Losing focus closes the suggestions, but the event still goes on to the field.
    if (watched == m_composer && event->type() == QEvent::FocusOut && m_popup)
        m_popup->hide();
    return QWidget::eventFilter(watched, event);
}
