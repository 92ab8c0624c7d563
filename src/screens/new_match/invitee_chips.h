#pragma once

#include "models/chat_user.h"

#include <QList>
#include <QWidget>

#include <memory>

class FlowLayout;
class NetworkImageCache;
class PlainText;

// The users invited so far: the caption "Invited:" over a card of wrapping chips, each with
// the user's round picture, name and a round remove button. Nothing shows for no one.
class InviteeChips : public QWidget
{
    Q_OBJECT

public:
    explicit InviteeChips(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setInvitees(const QList<ChatUser> &users);
    int chipCount() const { return int(m_chips.size()); }
    void retranslate();

signals:
    // The remove button of the chip at that position.
    void removeRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<NetworkImageCache> m_images;
    PlainText *m_caption;
    QWidget *m_card;
    FlowLayout *m_flow;
    QList<QWidget *> m_chips;
    QList<ChatUser> m_users;
};
