#pragma once

#include "models/profile_images.h"
#include "platform/bloc.h"

#include <QString>

#include <memory>
#include <optional>

class UserService;

// What the avatar views show: the picture URL, whether an upload runs and how
// much of it has been sent. Each part starts without a value and keeps its last one.
struct ProfileImageUploadState {
    std::optional<QString> text; // the avatar URL to show
    std::optional<bool> uploading;
    std::optional<int> progress; // percent sent, 0 to 100

    bool operator==(const ProfileImageUploadState &) const = default;
};

// Carries one avatar upload at a time for the edit-profile page and publishes
// its progress as it is reported by the transfer.
class ProfileImageUploader final : public Bloc<ProfileImageUploadState>
{
public:
    explicit ProfileImageUploader(std::shared_ptr<const UserService> users, QObject *parent = nullptr);

    void publishText(const QString &url);
    void publishProgress(int percent);

    // Uploads the image file; uploading and progress go back to false and 0
    // whether it succeeded or not. A failure goes on to the caller.
    QCoro::Task<ProfileImages> upload(QString path);

private:
    void publishUploading(bool uploading, int progress);

    std::shared_ptr<const UserService> m_users;
};
