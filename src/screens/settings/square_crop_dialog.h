#pragma once

#include <QDialog>
#include <QImage>

class QPushButton;
class SquareCropArea;

// Our square crop step for avatars: the picture with a movable, resizable
// square, and buttons to cancel or take the cut. Enter takes it, Escape cancels.
class SquareCropDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SquareCropDialog(const QImage &image, QWidget *parent = nullptr);

    SquareCropArea *area() const { return m_area; }
    // The square the user chose, in the picture's own pixels.
    QImage croppedImage() const;

private:
    SquareCropArea *m_area;
    QPushButton *m_cancel;
    QPushButton *m_accept;
};

// The cut as JPEG at quality 80; empty when it cannot be encoded.
QByteArray encodeAvatarJpeg(const QImage &image);
