#pragma once

#include "models/public_user.h"

#include <QWidget>

#include <memory>

class NetworkImageCache;

// Another user's picture (radius 50), name and "@" username, centred.
class ProfileHeader : public QWidget
{
    Q_OBJECT

public:
    ProfileHeader(const PublicUser &user, std::shared_ptr<NetworkImageCache> images, QWidget *parent = nullptr);
};
