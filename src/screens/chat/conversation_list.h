#pragma once

#include "components/lists/keyed_list_view.h"
#include "components/media/list_pictures.h"
#include "models/chat_user.h"
#include "screens/chat/conversation_rows.h"

#include <functional>

class ConversationTile;

// The conversations, newest latest message first, over the list spine: a watch delivery
// changes rows in place, so the scroll position and the current row stay. A click, or Enter
// on the current row, chooses a conversation.
class ConversationList : public KeyedListView
{
    Q_OBJECT

public:
    explicit ConversationList(ListPictures::Loader loadImage = {}, QWidget *parent = nullptr);

    void setChats(const QList<LocalChatSummary> &chats);
    // What "now" is for the time labels (tests, screenshots).
    void setClock(std::function<QDateTime()> now);
    // Marks the conversation with this partner as the current row (none: no current row).
    void setSelectedPartner(const QString &partnerId);
    const ConversationListModel &model() const { return m_model; }
    ConversationTile *delegate() const { return m_delegate; }

signals:
    void chosen(const ChatUser &partner);

private:
    void rebuild();
    void retranslate();

    ConversationListModel m_model;
    ConversationTile *m_delegate;
    ListPictures *m_pictures;
    QList<LocalChatSummary> m_chats;
    QString m_selected;
    std::function<QDateTime()> m_now;
    // The time labels made for this day and language (a burst of messages makes many rows anew).
    QHash<qint64, QString> m_times;
    QDate m_timesDay;
    AppLocale m_timesLanguage = AppLocale::en;
};
