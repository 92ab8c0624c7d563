#pragma once

#include "components/lists/keyed_list_view.h"
#include "components/media/list_pictures.h"
#include "models/chat_user.h"
#include "screens/friends/friend_cells.h"

#include <QHash>

class FriendTileDelegate;
class QVariantAnimation;
class SpinnerClock;

// The friends as a grid of cards over the list spine (cells at most 250 wide, 0.85 as wide as
// high, 16 apart), with the progress cell at the end while more can come. It comes in with its
// entrance once, and each card changes its look over 200 ms as the pointer enters and leaves.
class FriendsList : public KeyedListView
{
    Q_OBJECT

public:
    explicit FriendsList(ListPictures::Loader loadImage = {}, QWidget *parent = nullptr);

    void setFriends(const QList<UserData> &friends, bool hasReachedMax);
    const FriendGridModel &model() const { return m_model; }
    // How far a card is in its hover look (0 to 1).
    qreal hoverOf(const QString &key) const { return m_hover.value(key, 0); }
    qreal entrance() const { return m_entrance; }
    // Jumps to the end of the entrance and of every hover change (tests, screenshots).
    void finishAnimations();

signals:
    void friendChosen(const ChatUser &friendUser);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHovered(const QString &key);
    void updateSpinner();
    void retranslate();

    FriendGridModel m_model;
    FriendTileDelegate *m_delegate;
    ListPictures *m_pictures;
    SpinnerClock *m_spinner;
    QVariantAnimation *m_entranceAnimation;
    QVariantAnimation *m_hoverAnimation;
    qreal m_entrance = 0;
    bool m_entered = false;
    QString m_hovered;
    QHash<QString, qreal> m_hover;
};
