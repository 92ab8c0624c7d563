#pragma once

// Pictures for the tests of painted rows: a loader that records the addresses it is asked for
// and gives one red square for all of them, and a count of that red in what was painted.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace testkit {

inline QCoro::Task<QString> givePicture(QString path)
{
    co_return path;
}

// Writes a red square of side pixels to path; false when it could not.
inline bool writeRedPicture(const QString &path, int side = 64)
{
    QImage red(side, side, QImage::Format_RGB32);
    red.fill(Qt::red);
    return red.save(path);
}

// A loader for ListPictures and the like: each address asked is appended to asked, and the
// answer is the file at path.
inline std::function<QCoro::Task<QString>(QUrl)> recordingPictureLoader(QStringList *asked, QString path)
{
    return [asked, path](QUrl url) {
        asked->append(url.toString());
        return givePicture(path);
    };
}

// Pixels of an image within a rectangle that are the test picture's pure red.
inline int redPixels(const QImage &image, const QRect &within)
{
    int red = 0;
    const QRect bounded = within.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            red += colour.red() > 240 && colour.green() < 16 && colour.blue() < 16 ? 1 : 0;
        }
    }
    return red;
}

} // namespace testkit
