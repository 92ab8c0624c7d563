#pragma once

#include <QHash>
#include <QString>

#include <stdexcept>

class NotificationPictureError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The pictures of desktop notifications, painted from downloaded images into PNG files
// of our own folder. A file's name is a hash of the picture's id, so no id can reach
// outside the folder; a picture is painted again when its source changes.
class NotificationPictures
{
public:
    enum class Style {
        circle, // cropped to a circle: people
        logo, // fitted into a square: the picture in place of the application's logo
        cover, // scaled down, uncropped: game covers
    };

    // Empty folder: "notifications" in the application's cache folder.
    explicit NotificationPictures(QString folder = {});

    QString folder() const { return m_folder; }
    // The PNG file for an id, painted from an image file when its source (the URL it
    // came from, or the file's time) differs from what painted it. Fails with
    // NotificationPictureError when the image cannot be read or the file written.
    QString paint(const QString &id, Style style, const QString &sourceFile, const QString &sourceUrl);
    // Where the picture of an id is kept.
    QString pathFor(const QString &id, Style style) const;

    static constexpr int side = 128;
    static constexpr int coverSide = 512;

private:
    QString m_folder;
    QHash<QString, QString> m_paintedFrom; // file -> source signature
};
