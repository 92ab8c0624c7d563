/*
 * Implements the chat's growing text field and its send button. Each edit of the document first
 * records where text was put and how much, then cuts whatever exceeds the length limit, then
 * refits the height, so the height is measured on the text that stays. Enter only announces a
 * submission; the text remains in the field until the owner calls letGo with what was stored. The
 * button paints one of two colour sets and leaves it to its owner to say which.
 */
#include "screens/chat/message_composer.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "realtime/socket_commands.h"
#include "screens/chat/chat_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {
constexpr int kMinLines = 1;
constexpr int kMaxLines = 5;
constexpr int kPadding = 8;
} // namespace

MessageComposer::MessageComposer(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(kMaxChatMessageLength)
{
    setObjectName(QStringLiteral("messageComposer"));
    setFont(style::bodyFont(chatstyle::textFont));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white; }"));
    document()->setDocumentMargin(kPadding);
    // Qt emits contentsChange before contentsChanged, so the cut finds this change's position and
    // length already recorded. The two slots below run in the order they are connected: cut first,
    // then fit.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_insertedAt = position;
        m_inserted = added;
    });
    connect(document(), &QTextDocument::contentsChanged, this, &MessageComposer::cutToMaxLength);
    connect(document(), &QTextDocument::contentsChanged, this, &MessageComposer::fitLines);
    retranslate();
    fitLines();
}

void MessageComposer::retranslate()
{
    const QString hint = appTexts().chat().message();
    setPlaceholderText(hint);
    setAccessibleName(hint);
}

// Takes the excess from the end of what was just inserted, so text already in the field survives a
// paste into its middle. With a limit of 10, pasting 5 characters at position 3 of an 8-character
// text gives 13: the excess is 3, end is 8, from is 5, and the last 3 pasted characters go.
void MessageComposer::cutToMaxLength()
{
    // The document counts one character more than its text (its last block's end).
    const int excess = document()->characterCount() - 1 - m_maxLength;
    // A pure deletion inserts nothing, so it never triggers a cut.
    if (excess <= 0 || m_inserted <= 0)
        return;
    // A change of the first block can count its end too: the cut stays inside the text.
    const int end = std::min(m_insertedAt + m_inserted, document()->characterCount() - 1);
    int from = std::max(m_insertedAt, end - excess);
    // Never half a surrogate pair: the cut starts before its high half.
    if (from > 0 && document()->characterAt(from).isLowSurrogate())
        --from;
    // The cut changes the document and so runs this slot again; with the count cleared and the
    // excess gone, the nested call returns at once.
    m_inserted = 0;
    QTextCursor cut(document());
    // Joined to the insertion's edit block, so one undo takes back the insertion and its cut
    // together.
    cut.joinPreviousEditBlock();
    cut.setPosition(from);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

void MessageComposer::letGo(const QString &sent)
{
    const QString now = toPlainText();
    if (now == sent) {
        clear();
        return;
    }
    // If the sent text was edited meanwhile and no longer leads the field, everything stays. With
    // "hi" sent and "hi there" in the field, " there" remains.
    if (!now.startsWith(sent))
        return;
    QTextCursor cursor(document());
    cursor.setPosition(0);
    cursor.setPosition(int(sent.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter. A held main key is still
// accepted on repeat, so it neither sends again nor breaks the line.
void MessageComposer::keyPressEvent(QKeyEvent *event)
{
    const bool mainEnter = event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier);
    if (mainEnter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        if (!event->isAutoRepeat())
            emit submitted();
        return;
    }
    if (event->key() == Qt::Key_Enter || (mainEnter && (event->modifiers() & Qt::ShiftModifier))) {
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Counts wrapped lines, not just paragraphs; a block not laid out yet has no lines and counts as
// one. With a line spacing of 20, three lines give 3 * 20 + 2 * 8 + 2 = 78 pixels, and from five
// lines on the height stays at 118 and the text scrolls.
void MessageComposer::fitLines()
{
    const QFontMetrics metrics(font());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, kMinLines, kMaxLines);
    setFixedHeight(lines * metrics.lineSpacing() + 2 * int(document()->documentMargin()) + 2);
}

void MessageComposer::paintEvent(QPaintEvent *event)
{
    {
        // This painter must end before the base class opens its own on the same viewport, hence
        // the inner scope.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(QColor::fromRgba(style::colour::blue), 1) : Qt::NoPen);
        painter.setBrush(QColor::fromRgba(chatstyle::fieldFill));
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), chatstyle::bubbleRadius,
                                chatstyle::bubbleRadius);
    }
    QPlainTextEdit::paintEvent(event);
}

SendButton::SendButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("sendButton"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
}

// Changes the colours only; the button stays clickable either way.
void SendButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void SendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? QPen(QColor::fromRgba(style::colour::blue), 1) : Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_active ? chatstyle::sendActiveFill : chatstyle::sendIdleFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRect icon((width() - 20) / 2, (height() - 20) / 2, 20, 20);
    painter.drawPixmap(icon,
                       iconPixmap(chatstyle::sendIcon, 20,
                                  QColor::fromRgba(m_active ? chatstyle::sendActiveIcon : chatstyle::sendIdleIcon),
                                  devicePixelRatioF()));
}
