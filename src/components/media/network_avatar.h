#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

class NetworkImageCache;
class QVariantAnimation;

// A person's round picture: the image of a web address through the image
// cache, fading in once it is there. Until then, when it fails or when there
// is no address, the initial of the name on the brand gradient stands in.
class NetworkAvatar : public QWidget
{
    Q_OBJECT

public:
    enum class PictureState { none, loading, shown, failed };

    explicit NetworkAvatar(int radius, QWidget *parent = nullptr);

    void setName(const QString &name);
    // Loads the picture; an empty address or no cache keeps the initial.
    void setImage(std::shared_ptr<NetworkImageCache> cache, const QUrl &url);
    PictureState pictureState() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load(std::shared_ptr<NetworkImageCache> cache, QUrl url, int generation);
    void showPicture(const QString &path);
    void setState(PictureState state);
    void paintBadge(QPainter &painter, const QRectF &circle);

    int m_radius;
    PictureState m_state = PictureState::none;
    QString m_initial;
    QPixmap m_picture;
    qreal m_pictureOpacity = 0;
    int m_generation = 0;
    QVariantAnimation *m_fade;
};
