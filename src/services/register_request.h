#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The sign-up form's data: the first page fills the texts, the second the
// platforms (RAWG platform ids) in place.
struct RegisterRequest {
    QString name;
    QString username;
    QString email;
    QString password;
    QList<int> platforms;

    // {"name", "username", "email", "password", "platforms"}.
    QJsonObject toJson() const;
};
