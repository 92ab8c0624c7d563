#pragma once

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_row_delegate.h"
#include "screens/chat/message_rows.h"

#include <QPixmap>
#include <QTextLayout>

#include <functional>
#include <memory>

using MessageListModel = KeyedListModel<MessageRow, MessageRowTraits>;

// Which chat a list paints: the match chat adds avatars, sender names and mentions.
enum class MessageListKind { user, match };

struct MessageLayout : RowLayout {
    enum Area { textArea = 1, linkArea, mentionArea, moreArea, avatarArea, removeArea };

    QRect separatorPill;
    QRectF bubble; // its outline
    QRect avatar;
    QRect name;
    QString nameText; // the sender's name, cut to the bubble
    QPoint textOrigin;
    std::shared_ptr<QTextLayout> text;
    int shownLines = 0;
    QString elidedLastLine; // the last shown line of a folded text, cut with an ellipsis
    QRect more;
    QString moreText;
    QRect time;
    QRect status;
    // A refused message: its reason, and the link that removes it.
    QRect failure;
    QRect remove;
    QString removeText;
};

// Paints the bubbles of a message list: outline, sender name, text with links and mentions,
// "Show more", time, status icon, avatar and the day separator above; under a refused
// message's text, its reason and "Remove".
class MessageDelegate final : public KeyedRowDelegate<MessageListModel, MessageLayout>
{
public:
    // The picture of a URL when it is at hand (a null pixmap until then).
    using PictureSource = std::function<QPixmap(const QString &url)>;

    MessageDelegate(const MessageListModel *model, MessageListKind kind, QObject *parent = nullptr);

    // Where the senders' pictures beside a match chat's bubbles come from; none: initials.
    void setPictures(PictureSource pictures) { m_pictures = std::move(pictures); }

    // The widest share of the row a bubble takes.
    qreal maxBubbleShare() const { return m_kind == MessageListKind::match ? 0.70 : 0.75; }

protected:
    MessageLayout layOutRow(const MessageRow &row, int width, const QStyleOptionViewItem &option) const override;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MessageRow &row,
                  const MessageLayout &layout) const override;

private:
    MessageListKind m_kind;
    PictureSource m_pictures;
};

// The spans of web links (http, https and www forms) in a text, as {start, length}.
QList<std::pair<int, int>> linkSpans(const QString &text);
// The spans of words that begin with "@".
QList<std::pair<int, int>> mentionSpans(const QString &text);
