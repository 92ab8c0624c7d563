#pragma once

#include "models/chat_user.h"
#include "screens/new_match/new_match_context.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class BlockFade;
class InviteResultsList;
class InviteeChips;
class SearchForm;

// The invitations of the new-match form: a search of the users that may be invited, asked
// 500 ms after the last keystroke, its results, and the chips of the users invited so far
// (kept in the invitees holder, cleared when this block leaves the screen).
class InviteSearch : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{500};
    static constexpr std::chrono::milliseconds kScrollIntoView{300};

    InviteSearch(NewMatchContext context, QWidget *parent = nullptr);
    ~InviteSearch() override;

    SearchForm *field() const { return m_field; }
    InviteResultsList *resultsList() const { return m_results; }
    InviteeChips *chips() const { return m_chips; }
    // The two blocks' cross-fades.
    BlockFade *resultsBlock() const { return m_resultsBlock; }
    BlockFade *chipsBlock() const { return m_chipsBlock; }
    bool searching() const { return m_searching; }
    void retranslate();

private:
    void onChanged(const QString &query);
    QCoro::Task<> search(QString query, quint64 generation);
    void pick(const ChatUser &user);
    void clear();
    void setSearching(bool searching);
    void updateBlocks();

    NewMatchContext m_context;
    SearchForm *m_field;
    InviteResultsList *m_results;
    InviteeChips *m_chips;
    BlockFade *m_resultsBlock;
    BlockFade *m_chipsBlock;
    QList<ChatUser> m_found;
    bool m_searching = false;
    // Moves on at every change of the query: a timer or a reply of an older query does nothing.
    quint64 m_generation = 0;
};
