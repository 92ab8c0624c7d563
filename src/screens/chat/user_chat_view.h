#pragma once

#include "database/tables/friendship_table.h"
#include "models/chat_user.h"
#include "screens/chat/chat_context.h"
#include "screens/chat/user_chat_column.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedLayout;
class Spinner;

// A user chat for one partner at a time: the friendship is looked up first (the progress ring
// meanwhile, "Error loading chat" when there is none), then the chat column is made. Another
// partner gets a fresh column, holder and input; a look-up overtaken by another partner's
// shows nothing.
class UserChatView final : public QWidget
{
    Q_OBJECT

public:
    explicit UserChatView(ChatContext context, QWidget *parent = nullptr);

    void setUser(const ChatUser &partner);
    std::optional<ChatUser> user() const { return m_partner; }
    UserChatColumn *column() const { return m_column; }
    // Which is shown (tests): "progress", "error" or "chat".
    QString shown() const;

signals:
    // The column for the partner is up (tests, the automation hook).
    void columnShown(const QString &partnerId);

private:
    QCoro::Task<> lookUp(ChatUser partner, quint64 generation);
    void retranslate();

    ChatContext m_context;
    std::optional<ChatUser> m_partner;
    quint64 m_generation = 0;
    QStackedLayout *m_pages;
    Spinner *m_spinner;
    QLabel *m_error;
    QPointer<UserChatColumn> m_column;
};
