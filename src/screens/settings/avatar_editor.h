#pragma once

#include "screens/settings/settings_context.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <qcoro/qcorotask.h>

class ProfileImageUploader;
class UploadProgressRing;

// The signed-in user's picture on the edit-profile page. A click picks an image
// file, lets the user cut a square out of it and uploads that as JPEG while a
// ring shows the share sent. The new picture reaches every view through the
// profile state; a failed upload says why in a toast and keeps the old one.
class AvatarEditor : public QAbstractButton
{
    Q_OBJECT

public:
    AvatarEditor(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent = nullptr);

    // Drawn as a circle with a thin border instead of a rounded square.
    void setCircular(bool circular);
    bool isChangingAvatar() const { return m_changing; }
    UploadProgressRing *ring() const { return m_ring; }
    // What the picture shows now.
    enum class Picture { placeholder, loading, image, failed };
    Picture picture() const { return m_picture; }

    QSize sizeHint() const override;

signals:
    // A change ended: picked, cut and uploaded, cancelled or failed.
    void changeFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> changeAvatar();
    QCoro::Task<> loadPicture(QString url);
    void showPicture();
    void updateOverlay();
    QString uploadFolder() const;

    SettingsPageContext m_context;
    QPointer<ProfileImageUploader> m_uploader;
    UploadProgressRing *m_ring;
    QString m_shownUrl;
    QImage m_image;
    Picture m_picture = Picture::placeholder;
    bool m_changing = false;
    bool m_circular = false;
    bool m_uploading = false;
};
