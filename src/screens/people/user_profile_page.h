#pragma once

#include "models/public_user.h"
#include "screens/people/people_context.h"
#include "screens/people/report_user_dialog.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ProfileConnectionAction;
class PlainText;
class QPushButton;
class QStackedLayout;
class Spinner;

// The page of "/user/:id": the user fetched once when the page is made, with a ring while it
// comes and "Error loading user" if it fails (no retry). Then the header, the one connection
// action of the relation and "Report this user", which opens the report dialog. Whether a report
// is being sent belongs to the page.
class UserProfilePage : public QWidget
{
    Q_OBJECT

public:
    UserProfilePage(QString userId, PeopleContext people, QWidget *parent = nullptr);

    std::optional<PublicUser> user() const { return m_user; }
    ProfileConnectionAction *connectionAction() const { return m_action; }
    QPushButton *reportButton() const { return m_report; }
    ReportUserDialog *reportDialog() const { return m_dialog; }
    QString errorText() const;
    bool isSubmitting() const { return m_submitting; }
    void openReport();

signals:
    void loaded();

private:
    QCoro::Task<> fetch(QString id);
    void showUser(const PublicUser &user);
    void setSubmitting(bool submitting);

    PeopleContext m_people;
    QStackedLayout *m_stack;
    Spinner *m_spinner;
    PlainText *m_error;
    QWidget *m_content = nullptr;
    ProfileConnectionAction *m_action = nullptr;
    QPushButton *m_report = nullptr;
    QPointer<ReportUserDialog> m_dialog;
    std::optional<PublicUser> m_user;
    bool m_submitting = false;
};
