/*
 * Supplies the helpers for choosing and cropping a picture and for delayed calls. Both dialog
 * helpers are coroutines: they open a dialog without blocking, wait for its finished signal and
 * return an empty optional on cancel or failure. The path from pickImageFile is in the form
 * cropImageToSquare takes.
 */
#include "screens/settings/settings_context.h"

#include "components/i18n/language_follower.h"
#include "platform/app_log.h"
#include "screens/settings/square_crop_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

QString imageFilter()
{
    return appTexts().utils().file() + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
}

} // namespace

QString imagePickerFolder()
{
    // A dialog given a folder that does not exist opens in the working folder instead.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QCoro::Task<std::optional<QString>> pickImageFile(QWidget *parent)
{
    // The parent window owns the dialog and can be destroyed during the wait, so a QPointer is
    // used and tested again after it.
    QPointer<QFileDialog> dialog(new QFileDialog(parent ? parent->window() : nullptr));
    // The dialog has to outlast its closing, since the selected files are read afterwards;
    // deleteLater then disposes of it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    dialog->setDirectory(imagePickerFolder());
    dialog->setWindowTitle(appTexts().utils().selectFile());
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::optional<QImage>> cropImageToSquare(QWidget *parent, QString path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true); // photos carry their rotation in EXIF
    const QImage image = reader.read();
    // An unreadable file is logged and ends here, before a dialog is opened.
    if (image.isNull()) {
        appLog().warning(QStringLiteral("SquareCropDialog: cannot read the picture: ") + reader.errorString());
        co_return std::nullopt;
    }
    QPointer<SquareCropDialog> dialog(new SquareCropDialog(image, parent ? parent->window() : nullptr));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // The crop is taken before the dialog is given up. Cancelling yields a null image, so the one
    // test below covers both a cancel and an empty crop.
    const QImage cropped = result == QDialog::Accepted ? dialog->croppedImage() : QImage();
    dialog->deleteLater();
    if (cropped.isNull())
        co_return std::nullopt;
    co_return cropped;
}

SettingsDelayedCall settingsTimerCall()
{
    // The timer is tied to the context object, so the call is dropped if that object is destroyed
    // before the delay is over.
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> call) {
        QTimer::singleShot(delay, context, std::move(call));
    };
}
