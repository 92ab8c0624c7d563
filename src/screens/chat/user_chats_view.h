#pragma once

#include "components/media/list_pictures.h"
#include "models/chat_user.h"

#include <QWidget>

#include <memory>

class ConversationList;
class QLabel;
class QStackedLayout;
class Spinner;
class UserChatsBloc;

// The chat page's side panel body over the process's UserChatsBloc: the progress ring until the
// first fetch is done, "No messages" or the loading error when there is nothing to show, else
// the conversations. When it opens and the holder is still initial it fetches and watches.
class UserChatsView : public QWidget
{
    Q_OBJECT

public:
    UserChatsView(std::shared_ptr<UserChatsBloc> chats, ListPictures::Loader loadImage, QWidget *parent = nullptr);

    ConversationList *list() const { return m_list; }
    // Which of the four is shown (tests): "progress", "empty", "error" or "list".
    QString shown() const;

signals:
    void chosen(const ChatUser &partner);

private:
    void refresh();
    void retranslate();

    std::shared_ptr<UserChatsBloc> m_chats;
    QStackedLayout *m_pages;
    Spinner *m_spinner;
    QLabel *m_empty;
    QLabel *m_error;
    ConversationList *m_list;
};
