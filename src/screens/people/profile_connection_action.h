#pragma once

#include "models/public_user.h"
#include "screens/people/people_context.h"

#include <QAbstractButton>

// The profile page's one labelled button for the relation: an outlined button of its colour
// with its icon and text ("Add", "Requested", "Pending", "Messages"); nothing for a blocked
// user. A press does what the relation's action does; the relation shown never changes here.
class ProfileConnectionAction : public QAbstractButton
{
    Q_OBJECT

public:
    ProfileConnectionAction(PublicUser user, PeopleContext people, QWidget *parent = nullptr);

    const PublicUser &user() const { return m_user; }
    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PublicUser m_user;
    PeopleContext m_people;
};
