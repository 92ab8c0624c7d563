#pragma once

#include "components/lists/keyed_list_model.h"
#include "models/chat_user.h"

#include <QList>
#include <QWidget>

#include <memory>

class GameImages;
class KeyedListView;
class NetworkImageCache;
class PlainText;

// A user found by the invite search, as a list row.
struct InviteResult {
    ChatUser user;

    bool operator==(const InviteResult &other) const
    {
        return user.id == other.user.id && user.name == other.user.name && user.thumb == other.user.thumb
            && user.username == other.user.username;
    }
};

struct InviteResultRows {
    static QString key(const InviteResult &row) { return row.user.id; }
    static QString accessibleText(const InviteResult &row) { return row.user.username; }
};
using InviteResultModel = KeyedListModel<InviteResult, InviteResultRows>;

// The invite search's results: "Results:" over a card whose list, at most 250 px high, scrolls
// inside; each row the user's round picture and user name, highlighted under the pointer.
class InviteResultsList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxListHeight = 250;

    explicit InviteResultsList(std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);

    void setResults(const QList<ChatUser> &users);
    const QList<ChatUser> &results() const { return m_users; }
    KeyedListView *view() const { return m_view; }
    void retranslate();

signals:
    void picked(const ChatUser &user);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GameImages *m_images;
    PlainText *m_caption;
    InviteResultModel *m_model;
    KeyedListView *m_view;
    QList<ChatUser> m_users;
};
