#pragma once

#include "models/chat_user.h"

#include <QAbstractButton>

#include <memory>

class NetworkImageCache;

// The bar over a user chat: the partner's round picture, name and "@username". It is a button:
// a click, or Enter or Space with focus, opens the partner's profile.
class ChatUserHeader : public QAbstractButton
{
    Q_OBJECT

public:
    ChatUserHeader(const ChatUser &partner, std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
