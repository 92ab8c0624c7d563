/*
 * Shows the user's picture and runs its replacement, both with coroutines. For display, a change
 * in the profile or the uploader calls showPicture(), which sets m_picture and starts
 * loadPicture() when there is an address to load; paintEvent() draws by m_picture. For a
 * replacement, a click runs changeAvatar(): pick, crop, encode, write a temporary file, upload,
 * then pass the result to the profile. A wait may outlast the widget, so after each one a QPointer
 * is tested before members are touched.
 */
#include "screens/settings/avatar_editor.h"

#include "blocs/profile/user_profile_bloc.h"
#include "blocs/settings/profile_image_uploader.h"
#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"
#include "screens/settings/square_crop_dialog.h"
#include "screens/settings/upload_progress_ring.h"
#include "services/service_error.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr qreal cornerRadius = 10;
constexpr int errorIconSize = 60;
constexpr QRgb placeholderGrey = 0xFFE0E0E0;
constexpr qreal initialShare = 0.4; // of the side

} // namespace

AvatarEditor::AvatarEditor(const SettingsPageContext &context, ProfileImageUploader *uploader, QWidget *parent)
    : QAbstractButton(parent)
    , m_context(context)
    , m_uploader(uploader)
    , m_ring(new UploadProgressRing(this))
{
    setObjectName(QStringLiteral("avatar_editor"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(appTexts().profile().title());
    m_ring->hide();
    // The page's picture starts from the profile as it is now.
    if (m_uploader && m_context.profile)
        m_uploader->publishText(m_context.profile->state().thumb);
    if (m_context.profile)
        connect(m_context.profile.get(), &BlocBase::stateChanged, this, [this] { showPicture(); });
    // The uploader's state carries the progress as well, so showPicture() can run many times
    // during one upload; its early return keeps that from reloading the picture.
    if (m_uploader)
        connect(m_uploader, &BlocBase::stateChanged, this, [this] {
            updateOverlay();
            showPicture();
        });
    connect(this, &QAbstractButton::clicked, this, [this] { spawn(changeAvatar(), QStringLiteral("AvatarEditor")); });
    updateOverlay();
    showPicture();
}

void AvatarEditor::setCircular(bool circular)
{
    // Only the drawing changes: a press in a corner outside the circle still counts as a click.
    m_circular = circular;
    update();
}

QSize AvatarEditor::sizeHint() const
{
    return {150, 150};
}

void AvatarEditor::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}

void AvatarEditor::updateOverlay()
{
    const ProfileImageUploadState state = m_uploader ? m_uploader->state() : ProfileImageUploadState{};
    m_uploading = state.uploading.value_or(false);
    m_ring->setValue(state.progress.value_or(0));
    m_ring->setVisible(m_uploading);
    update();
}

void AvatarEditor::showPicture()
{
    const bool hasText = m_uploader && m_uploader->state().text.has_value();
    // The uploader's text only decides whether a picture may be shown; the address itself is the
    // profile's thumb. If either is missing, the address is empty and the placeholder is drawn.
    const QString url = hasText && m_context.profile ? m_context.profile->state().thumb : QString();
    // An address that is loading, shown or failed is not loaded again, so a failed picture gets
    // another try only once the address has changed.
    if (url == m_shownUrl && m_picture != Picture::placeholder)
        return;
    // Set before loadPicture() starts, which compares its own address with this one to tell
    // whether its result is still wanted.
    m_shownUrl = url;
    m_image = {};
    if (url.isEmpty() || !m_context.images) {
        m_picture = Picture::placeholder;
        update();
        return;
    }
    m_picture = Picture::loading;
    update();
    spawn(loadPicture(url), QStringLiteral("AvatarEditor"));
}

QCoro::Task<> AvatarEditor::loadPicture(QString url)
{
    QPointer<AvatarEditor> self(this);
    const std::shared_ptr<NetworkImageCache> images = m_context.images;
    QImage image;
    try {
        QCoro::Task<QString> fetch = images->localFile(QUrl(url));
        const QString file = co_await std::move(fetch);
        image.load(file);
    } catch (...) {
        appLog().warning(QStringLiteral("AvatarEditor: the picture did not load: ")
                         + describeException(std::current_exception()));
    }
    // A newer picture may have been asked for meanwhile.
    if (!self || self->m_shownUrl != url)
        co_return;
    self->m_image = image;
    // A failed download and a file that cannot be decoded both leave the image null and end as
    // failed.
    self->m_picture = image.isNull() ? Picture::failed : Picture::image;
    self->update();
}

QString AvatarEditor::uploadFolder() const
{
    if (!m_context.uploadFolder.isEmpty())
        return m_context.uploadFolder;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/uploads");
}

QCoro::Task<> AvatarEditor::changeAvatar()
{
    if (m_changing)
        co_return;
    // Lets one change run at a time: further clicks do nothing until finish() clears the flag. An
    // exit taken while the widget lives must go through finish(), or the editor would ignore
    // clicks from then on.
    m_changing = true;
    QPointer<AvatarEditor> self(this);
    const SettingsPageContext context = m_context;
    const auto finish = [self] {
        if (!self)
            return;
        self->m_changing = false;
        emit self->changeFinished();
    };

    QCoro::Task<std::optional<QString>> pick = context.pickImage(this);
    const std::optional<QString> path = co_await std::move(pick);
    if (!self)
        co_return;
    if (!path) {
        finish();
        co_return;
    }
    QCoro::Task<std::optional<QImage>> crop = context.cropSquare(this, *path);
    const std::optional<QImage> cropped = co_await std::move(crop);
    if (!self)
        co_return;
    // A cancelled crop and a failed encoding both give an empty array, and the change ends without
    // a toast.
    const QByteArray jpeg = cropped ? encodeAvatarJpeg(*cropped) : QByteArray();
    if (jpeg.isEmpty()) {
        finish();
        co_return;
    }

    // In the user's own folder under a name nobody can guess; the file goes when
    // this run ends, whatever the upload did.
    const QString folder = uploadFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/avatar-XXXXXX.jpg"));
    QPointer<ProfileImageUploader> uploader = m_uploader;
    try {
        // The uploader gets only the file's name, so bytes still in the write buffer would be
        // missing from what it reads; hence the flush before the upload.
        if (!file->open() || file->write(jpeg) != jpeg.size() || !file->flush())
            throw ServiceError(QStringLiteral("AvatarEditor: cannot write the cropped picture: ")
                               + file->errorString());
        if (!uploader)
            throw ServiceError(QStringLiteral("AvatarEditor: no uploader"));
        QCoro::Task<ProfileImages> upload = uploader->upload(file->fileName());
        const ProfileImages images = co_await std::move(upload);
        // Uses the copied context, so the profile gets the new picture even if this widget went
        // away during the upload.
        if (context.profile)
            context.profile->add(UserProfileImagesEvent{images.thumb, images.image});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        appLog().warning(QStringLiteral("AvatarEditor: avatar change failed: ") + failureText(failure));
        if (self)
            showServerErrorToast(this, failure);
    }
    // Removes the temporary file before changeFinished() is emitted, so that a listener already
    // finds it gone.
    file.reset();
    finish();
}

void AvatarEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath shape;
    if (m_circular)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(shape);
    if (m_picture == Picture::image) {
        // Fill the square, cutting the longer side.
        const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the box, so the excess is cut equally at both ends: a 200 x 100 picture in a
        // 150 px box is scaled to 300 x 150 and loses 75 px left and right.
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, m_image);
    } else {
        painter.fillPath(shape, QColor(placeholderGrey));
        const QString name = m_context.profile ? m_context.profile->state().name.trimmed() : QString();
        if (m_picture != Picture::failed && !name.isEmpty()) {
            // No picture (yet): the initial, as on the side bar's user tile.
            painter.setPen(QColor::fromRgba(style::colour::background));
            painter.setFont(style::bodyFont(int(side * initialShare), QFont::Bold));
            painter.drawText(box, Qt::AlignCenter, name.left(1).toUpper());
        }
        if (m_picture == Picture::failed) {
            const QRectF icon(box.center() - QPointF(errorIconSize / 2.0, errorIconSize / 2.0),
                              QSizeF(errorIconSize, errorIconSize));
            paintIcon(painter, icon, AppIcon::errorOutline, QColor(style::colour::grey));
        }
    }
    // Covers the picture but not the ring, which is a child widget and so is painted after its
    // parent.
    if (m_uploading)
        painter.fillPath(shape, QColor::fromRgba(style::colour::dialogBackground));
    // Ends the clipping to the shape, which would otherwise cut off the outer half of the focus
    // outline.
    painter.restore();
    if (m_circular) {
        painter.setPen(QPen(style::withOpacity(style::colour::black, 0.26), 2));
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(style::colour::blue), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

// Enter opens it too, as on the other buttons of the pages.
void AvatarEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Presses and releases the button as a mouse would, so clicked is emitted and the change
        // starts through the same connection.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
