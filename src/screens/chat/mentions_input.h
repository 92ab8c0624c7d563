#pragma once

#include "components/media/list_pictures.h"
#include "database/tables/user_table.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class MentionPopup;
class MessageComposer;
class QLabel;
class QStackedLayout;
class Spinner;

// The match chat's field with @mentions of the match's players. The players it offers are
// looked up once, when it first opens: a spinner stands in for the field until they are
// there, and "Error loading users" for good when the lookup fails. Typing "@" and letters
// lists the players whose user names contain them, above the field; choosing one writes
// "@" + the user name and a space.
class MentionsInput final : public QWidget
{
    Q_OBJECT

public:
    using UsersLoader = std::function<QCoro::Task<QList<UserData>>(QStringList ids)>;
    enum class State { idle, loading, loaded, failed };

    explicit MentionsInput(UsersLoader loadUsers, QWidget *parent = nullptr);

    // Starts the lookup of the players it offers; later calls change nothing.
    void load(const QStringList &candidateIds);
    // Where the suggestions' pictures come from; empty shows initials.
    void setPictureLoader(ListPictures::Loader loadImage);

    State state() const { return m_state; }
    const QList<UserData> &candidates() const { return m_candidates; }
    MessageComposer *composer() const { return m_composer; }
    // The suggestion list, once the field was typed in.
    MentionPopup *suggestions() const { return m_popup; }
    void hideSuggestions();
    // What shows in place of the field while loading, and when the lookup failed.
    Spinner *spinner() const { return m_spinner; }
    QLabel *failure() const { return m_failure; }

    void retranslate();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void candidatesLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadCandidates(QStringList ids);
    void updateSuggestions();
    void choose(const UserData &user);

    UsersLoader m_loadUsers;
    ListPictures::Loader m_loadImage;
    QStackedLayout *m_pages;
    Spinner *m_spinner;
    QWidget *m_spinnerPage;
    QLabel *m_failure;
    MessageComposer *m_composer;
    MentionPopup *m_popup = nullptr;
    QList<UserData> m_candidates;
    State m_state = State::idle;
};
