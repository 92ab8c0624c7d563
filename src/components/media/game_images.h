#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class NetworkImageCache;

// Game pictures of painted cards, fetched once each through the image cache. Once a picture is
// there the loading placeholder fades out over 300 ms (ease-in), then the picture fades in over
// 300 ms (ease-out). It ticks only while something moves, so idle costs nothing.
class GameImages : public QObject
{
    Q_OBJECT

public:
    enum class Picture { none, loading, shown, failed };

    explicit GameImages(std::shared_ptr<NetworkImageCache> cache, QObject *parent = nullptr);

    // Starts fetching the picture of url (already cropped) unless it is known.
    void request(const QString &url);
    Picture picture(const QString &url) const;
    QPixmap pixmap(const QString &url) const;
    // 0 .. 1, eased out, from the picture's arrival.
    qreal opacity(const QString &url) const;
    // The placeholder's: 1 while loading, fading out from the arrival.
    qreal placeholderOpacity(const QString &url) const;

    struct Fade {
        qreal placeholder = 1;
        qreal picture = 0;
    };
    static constexpr std::chrono::milliseconds kFadeOut{300};
    static constexpr std::chrono::milliseconds kFadeIn{300};
    // The two opacities a time after the picture arrived.
    static Fade fadeAt(std::chrono::milliseconds sinceArrival);
    // Both, now: what paintGameImageCard takes.
    Fade fade(const QString &url) const { return {placeholderOpacity(url), opacity(url)}; }

signals:
    // Something painted from these pictures changed: a picture arrived or a fade moved.
    void changed();

private:
    struct Entry {
        Picture state = Picture::loading;
        QPixmap pixmap;
        QElapsedTimer since;
    };
    void arrived(const QString &url, const QString &file);
    void failed(const QString &url);
    void tick();

    std::shared_ptr<NetworkImageCache> m_cache;
    QHash<QString, Entry> m_entries;
    QTimer m_ticker;
};

// The layers of a game picture card, painted into box: the picture (or the "no image" one,
// or the pulsing placeholder while it loads) clipped to rounded corners, the dark gradient of
// its lower half and the title (white, 20 pt, weight 800, at most four lines) at the bottom.
void paintGameImageCard(QPainter &painter, const QRectF &box, qreal radius, const QString &title,
                        GameImages::Picture picture, const QPixmap &pixmap, GameImages::Fade fade, qreal ratio);
