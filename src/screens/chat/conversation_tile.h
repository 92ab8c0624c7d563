#pragma once

#include "components/lists/keyed_row_delegate.h"
#include "screens/chat/conversation_rows.h"

#include <QPixmap>
#include <QStringList>

#include <functional>

struct ConversationLayout : RowLayout {
    QRect card;
    QRect avatar;
    QRect dot; // empty when read
    QStringList name;
    QRect nameRect;
    QStringList message;
    QRect messageRect;
    QRect timeRect;
    QRect statusRect; // empty when the latest message is the partner's
};

// The conversation tile, painted: the partner's round picture with its ring, the name (with the
// unread dot and glow), the latest message, its time and, for a message of mine, its tick.
class ConversationTile : public KeyedRowDelegate<ConversationListModel, ConversationLayout>
{
public:
    using PictureSource = std::function<QPixmap(const QString &url)>;

    ConversationTile(const ConversationListModel *model, PictureSource pictures, QObject *parent = nullptr);

protected:
    ConversationLayout layOutRow(const ConversationRow &row, int width,
                                 const QStyleOptionViewItem &option) const override;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const ConversationRow &row,
                  const ConversationLayout &layout) const override;

private:
    PictureSource m_pictures;
};
