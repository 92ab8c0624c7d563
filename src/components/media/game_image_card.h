#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class GameImages;
class NetworkImageCache;

// A game's picture clipped to rounded corners, shaded towards the bottom, with its title at
// the bottom-left and an optional corner widget at the top-left, 8 px in. No URL, or one that
// gives no picture, shows the "no image" picture; the title shows either way.
class GameImageCard : public QWidget
{
    Q_OBJECT

public:
    GameImageCard(std::shared_ptr<NetworkImageCache> images, qreal radius, QWidget *parent = nullptr);

    // image: the picture's URL as the backend or RAWG gives it (cropped here), empty for none.
    void setGame(const QString &title, const QString &image);
    QString title() const { return m_title; }
    // The URL asked of the image cache, empty when there is none.
    QString pictureUrl() const { return m_url; }
    bool showsNoImage() const;
    void setCornerWidget(QWidget *corner);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GameImages *m_images;
    qreal m_radius;
    QString m_title;
    QString m_url;
    QPointer<QWidget> m_corner;
};
