/*
 * Paints a downloaded image into a PNG whose path is derived from id and style, and paints again
 * only when the source changed. The paint method compares a signature of the source with the one
 * remembered for the target path; on a mismatch it decodes, draws and saves. The signatures live
 * in memory alone, so a new object paints each picture once more even when its PNG is already on
 * disk.
 */
#include "platform/notification_pictures.h"
#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The word becomes part of the hashed file name, so changing one leaves the PNGs written under it
// unused.
const char *styleName(NotificationPictures::Style style)
{
    switch (style) {
    case NotificationPictures::Style::circle: return "circle";
    case NotificationPictures::Style::logo: return "logo";
    case NotificationPictures::Style::cover: return "cover";
    }
    return "picture";
}

QImage painted(const QImage &source, NotificationPictures::Style style)
{
    using Style = NotificationPictures::Style;
    if (style == Style::cover) {
        // A cover that fits keeps its size; a larger one shrinks to the bound, 1000x2000 becoming
        // 256x512.
        if (source.width() <= NotificationPictures::coverSide && source.height() <= NotificationPictures::coverSide)
            return source.convertToFormat(QImage::Format_ARGB32);
        return source.scaled(NotificationPictures::coverSide, NotificationPictures::coverSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    const int side = NotificationPictures::side;
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and those outside the circle or beside the logo are
    // never drawn.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (style == Style::circle) {
        // The middle square of the image, filling the circle.
        const int edge = qMin(source.width(), source.height());
        // A 300x200 source gives an edge of 200 and a square starting at (50, 0).
        const QRect square((source.width() - edge) / 2, (source.height() - edge) / 2, edge, edge);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.setClipPath(circle);
        painter.drawImage(QRect(0, 0, side, side), source, square);
    } else {
        // Small logos are enlarged too. A 256x64 source becomes 128x32, drawn at (0, 48).
        const QSize fitted = source.size().scaled(side, side, Qt::KeepAspectRatio);
        const QRect target((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, source);
    }
    painter.end();
    return out;
}

} // namespace

NotificationPictures::NotificationPictures(QString folder)
    : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/notifications");
}

QString NotificationPictures::pathFor(const QString &id, Style style) const
{
    // With the style in the key, one id can have a picture in each style at once.
    const QByteArray key = QByteArray(styleName(style)) + ':' + id.toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

QString NotificationPictures::paint(const QString &id, Style style, const QString &sourceFile, const QString &sourceUrl)
{
    const QFileInfo source(sourceFile);
    const QString signature = sourceUrl + QLatin1Char('\n') + QString::number(source.size()) + QLatin1Char('\n')
        + QString::number(source.lastModified().toMSecsSinceEpoch());
    const QString target = pathFor(id, style);
    // The file check brings back a PNG deleted from the folder while its signature was still
    // remembered.
    if (m_paintedFrom.value(target) == signature && QFileInfo::exists(target))
        return target;

    QImageReader reader(sourceFile);
    reader.setAutoTransform(true);
    // Avatars and covers are small; a huge image is refused before it is decoded.
    const QSize size = reader.size();
    // Widened before multiplying, as the product of two ints could overflow. 8000x5000 is exactly
    // the bound and passes.
    if (size.isValid() && qint64(size.width()) * size.height() > 40'000'000)
        throw NotificationPictureError("NotificationPictures: image too large: " + sourceFile.toStdString());
    const QImage image = reader.read();
    if (image.isNull())
        throw NotificationPictureError("NotificationPictures: cannot read image: "
                                       + reader.errorString().toStdString());
    if (!makePrivateFolder(m_folder))
        throw NotificationPictureError("NotificationPictures: cannot create " + m_folder.toStdString());
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier picture
    // in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !painted(image, style).save(&file, "PNG") || !file.commit())
        throw NotificationPictureError("NotificationPictures: cannot write " + target.toStdString() + ": "
                                       + file.errorString().toStdString());
    // Remembered only after the commit, so a failed painting is tried again on the next call.
    m_paintedFrom.insert(target, signature);
    return target;
}
