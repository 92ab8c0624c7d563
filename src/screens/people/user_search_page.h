#pragma once

#include "models/public_user.h"
#include "screens/people/people_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class PlainText;
class QStackedLayout;
class SearchForm;
class Spinner;
class UserSearchResults;

// The page of "/search": a search field and the users found. The results hide while the user
// types; one search runs for the whole text 1 s after the last change, and a reply for an older
// text is dropped. A reply that is not a list, or a failed search, shows "No users found".
class UserSearchPage : public QWidget
{
    Q_OBJECT

public:
    explicit UserSearchPage(PeopleContext people, QWidget *parent = nullptr);
    ~UserSearchPage() override;

    SearchForm *searchForm() const { return m_search; }
    UserSearchResults *results() const { return m_results; }
    int pendingChanges() const { return m_pendingChanges; }
    // What the result area shows now: nothing, the ring, the empty text or the rows.
    enum class Showing { nothing, progress, empty, results };
    Showing showing() const;
    void retranslate();

    // The users of a reply: a list of user objects; anything else is none.
    static QList<PublicUser> usersOf(const QJsonValue &reply);

signals:
    // A search's reply has been shown (or dropped for a newer text).
    void searched(const QString &text);

private:
    void onChanged(const QString &text);
    void rebuild();
    QCoro::Task<> search(QString text, quint64 generation);

    PeopleContext m_people;
    SearchForm *m_search;
    QStackedLayout *m_area;
    QWidget *m_nothing;
    Spinner *m_spinner;
    PlainText *m_empty;
    UserSearchResults *m_results;
    int m_pendingChanges = 0;
    quint64 m_generation = 0;
};
