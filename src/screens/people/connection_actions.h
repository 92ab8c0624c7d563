#pragma once

#include "components/style/app_icons.h"
#include "models/public_user.h"
#include "screens/people/people_context.h"

#include <QRgb>

class QWidget;

// The one action that fits a relation: its labelled button's colour, icon and text (the icon
// twin shows the same icon), and what a press does.
struct ConnectionActionLook {
    QRgb colour = 0;
    AppIcon icon = AppIcon::none;
    QString text; // in the current language
    bool shown = false; // a blocked user has no action
};

ConnectionActionLook connectionActionLook(ConnectionStatus connection);

// none: asks for a connection; requestSent: the cancel dialog; requestReceived: the accept or
// reject dialog; partner: opens the user chat. Sends exactly the command of the answer, with
// {"user": the user's id}; nothing changes the relation shown.
void pressConnectionAction(QWidget *context, const PublicUser &user, const PeopleContext &people);

// The accept or reject dialog of a received request, and the cancel dialog of a sent one.
void openRespondRequestDialog(QWidget *context, const PublicUser &user, const PeopleContext &people);
void openCancelRequestDialog(QWidget *context, const PublicUser &user, const PeopleContext &people);
