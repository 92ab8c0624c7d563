#pragma once

#include "models/enums.h"

#include <QJsonObject>
#include <QString>

// The profile form's data.
struct ProfileUpdate {
    QString name;
    QString username;
    QString email;
    UserAvailability availability = UserAvailability::everyone;

    // {"name", "username", "email", "availability"}, availability as its index.
    QJsonObject toJson() const;
};
