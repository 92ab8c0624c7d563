#pragma once

#include "components/lists/keyed_row_delegate.h"
#include "screens/friends/friend_cells.h"

#include <QPixmap>
#include <QStringList>

#include <functional>

struct FriendTileLayout : RowLayout {
    QRect card;
    QRect avatar;
    QStringList name;
    QRect nameRect;
    QStringList username;
    QRect usernameRect;
};

// Paints a friend's card (picture, name, "@username") with its hover look, and the progress
// cell: a small ring.
class FriendTileDelegate : public KeyedRowDelegate<FriendGridModel, FriendTileLayout>
{
public:
    struct Sources {
        std::function<QPixmap(const QString &url)> picture;
        std::function<qreal(const QString &key)> hover; // 0 to 1
        std::function<qreal()> spinnerPhase;
        std::function<qreal()> entrance; // the grid's entrance, 0 to 1 (empty: done)
    };

    FriendTileDelegate(const FriendGridModel *model, Sources sources, QObject *parent = nullptr);

protected:
    FriendTileLayout layOutRow(const FriendCell &cell, int width, const QStyleOptionViewItem &option) const override;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const FriendCell &cell,
                  const FriendTileLayout &layout) const override;

private:
    Sources m_sources;
};
