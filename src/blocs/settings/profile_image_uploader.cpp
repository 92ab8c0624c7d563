/*
 * Runs an avatar upload through the user service and publishes how it goes: each publish method
 * copies the current state, changes its own fields and emits the result, so the other fields keep
 * their last values.
 */
#include "blocs/settings/profile_image_uploader.h"

#include "services/user_service.h"

#include <QPointer>

ProfileImageUploader::ProfileImageUploader(std::shared_ptr<const UserService> users, QObject *parent)
    : Bloc(QStringLiteral("ProfileImageUploader"), ProfileImageUploadState{}, parent)
    , m_users(std::move(users))
{
}

void ProfileImageUploader::publishText(const QString &url)
{
    ProfileImageUploadState next = state();
    next.text = url;
    emitState(std::move(next));
}

void ProfileImageUploader::publishProgress(int percent)
{
    ProfileImageUploadState next = state();
    // Clamped to the percent range: a report of 104 is published as 100, one of -3 as 0.
    next.progress = qBound(0, percent, 100);
    emitState(std::move(next));
}

void ProfileImageUploader::publishUploading(bool uploading, int progress)
{
    ProfileImageUploadState next = state();
    next.uploading = uploading;
    next.progress = progress;
    emitState(std::move(next));
}

QCoro::Task<ProfileImages> ProfileImageUploader::upload(QString path)
{
    publishUploading(true, 0);
    QPointer<ProfileImageUploader> self(this);
    // The coroutine's own reference keeps the service alive across the await, even when the
    // uploader and its m_users are gone.
    const std::shared_ptr<const UserService> users = m_users;
    // The transfer reports on the UI thread; the uploader may be gone by then.
    std::function<void(int)> progress = [self](int percent) {
        if (self)
            self->publishProgress(percent);
    };
    try {
        QCoro::Task<ProfileImages> call = users->updateImage(path, std::move(progress));
        ProfileImages images = co_await std::move(call);
        // The uploader may have been destroyed during the await; the images still go back to the
        // caller.
        if (self)
            self->publishUploading(false, 0);
        co_return images;
    } catch (...) {
        if (self)
            self->publishUploading(false, 0);
        throw;
    }
}
