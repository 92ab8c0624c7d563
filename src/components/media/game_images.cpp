/*
 * Fetches pictures by URL and paints the card made from them. A request puts a loading entry into
 * m_entries and starts a coroutine that ends in arrived or failed; the ticker emits changed while
 * an entry loads or fades, so that listeners repaint. The painting function keeps no state: its
 * caller reads the picture, pixmap and fade for one URL and passes them in.
 */
#include "components/media/game_images.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QUrl>

#include <cmath>

namespace {

constexpr int kTickMs = 16;
constexpr int kPulseMs = 1200;
constexpr int kTitleSize = 20;
constexpr int kTitleLines = 4;
constexpr qreal kTitleInset = 12;
const char *const kNoImage = "assets/no_image.svg";

// The parameters are taken by value because the coroutine's frame must own them past the caller's
// return. The shared pointer also keeps the cache alive while the fetch is suspended.
QCoro::Task<> fetchPicture(QPointer<GameImages> images, std::shared_ptr<NetworkImageCache> cache, QString url,
                           std::function<void(QString)> done, std::function<void()> failed)
{
    QString file;
    try {
        QCoro::Task<QString> local = cache->localFile(QUrl(url));
        file = co_await std::move(local);
    } catch (...) {
        // An exception ends as an empty path, so both kinds of failure reach failed() below.
        file.clear();
    }
    // The owner may be destroyed during the wait, and the two callbacks use their pointer
    // unchecked, so they may run only after this test.
    if (!images)
        co_return;
    if (file.isEmpty())
        failed();
    else
        done(file);
}

// The title's lines at the width, the last one cut with an ellipsis.
QStringList titleLines(const QString &title, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(title, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With three lines already taken, the fourth gets everything left of the title rather than
        // its own wrapped part; otherwise the text would fit and no ellipsis would show.
        // simplified() turns line breaks in the rest into spaces.
        if (lines.size() == kTitleLines - 1) {
            const QString rest = title.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(displayText(rest.simplified()), Qt::ElideRight, width);
            break;
        }
        lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

GameImages::GameImages(std::shared_ptr<NetworkImageCache> cache, QObject *parent)
    : QObject(parent)
    , m_cache(std::move(cache))
{
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &GameImages::tick);
}

void GameImages::request(const QString &url)
{
    // An entry in whatever state blocks a second fetch, so a URL that failed is not tried again by
    // this object. This also makes it cheap to call while painting.
    if (url.isEmpty() || m_entries.contains(url))
        return;
    // Without a cache the URL fails at once and changed is not emitted; the caller sees the state
    // when it next reads it.
    if (!m_cache) {
        m_entries.insert(url, Entry{Picture::failed, {}, {}});
        return;
    }
    // The entry goes in before the fetch starts. Were it inserted afterwards, a fetch that
    // finished immediately would have its result overwritten with loading.
    m_entries.insert(url, Entry{});
    QPointer<GameImages> self(this);
    spawn(fetchPicture(
              self, m_cache, url, [self, url](const QString &file) { self->arrived(url, file); },
              [self, url] { self->failed(url); }),
          QStringLiteral("GameImages"));
    m_ticker.start(); // the placeholder pulses while something loads
}

GameImages::Picture GameImages::picture(const QString &url) const
{
    if (url.isEmpty())
        return Picture::none;
    const auto it = m_entries.constFind(url);
    // A URL nobody has requested yet reads as loading, so it is painted with the placeholder.
    return it == m_entries.cend() ? Picture::loading : it->state;
}

QPixmap GameImages::pixmap(const QString &url) const
{
    return m_entries.value(url).pixmap;
}

// The fades run one after the other and do not overlap. At 150 ms, out is 0.5: the placeholder is
// halfway along its ease-in curve and the picture is still 0. At 450 ms the placeholder is 0 and
// in is 0.5. From 600 ms on, in is held at 1, so the picture stays fully opaque.
GameImages::Fade GameImages::fadeAt(std::chrono::milliseconds sinceArrival)
{
    const qreal out = sinceArrival.count() / qreal(kFadeOut.count());
    if (out < 1)
        return {1 - style::easeIn().valueForProgress(std::max<qreal>(0, out)), 0};
    const qreal in = (sinceArrival - kFadeOut).count() / qreal(kFadeIn.count());
    return {0, style::easeOut().valueForProgress(std::min<qreal>(1, in))};
}

qreal GameImages::opacity(const QString &url) const
{
    // The state is tested before the clock is read, because since is started only when the picture
    // arrives.
    const auto it = m_entries.constFind(url);
    if (it == m_entries.cend() || it->state != Picture::shown)
        return 0;
    return fadeAt(std::chrono::milliseconds(it->since.elapsed())).picture;
}

qreal GameImages::placeholderOpacity(const QString &url) const
{
    const Picture state = picture(url);
    if (state == Picture::loading)
        return 1;
    if (state != Picture::shown)
        return 0;
    return fadeAt(std::chrono::milliseconds(m_entries.value(url).since.elapsed())).placeholder;
}

void GameImages::arrived(const QString &url, const QString &file)
{
    QPixmap pixmap(file);
    // A file that was fetched but cannot be decoded as an image counts as failed too.
    if (pixmap.isNull()) {
        failed(url);
        return;
    }
    Entry &entry = m_entries[url];
    entry.state = Picture::shown;
    entry.pixmap = pixmap;
    // The fade counts from here, not from the request, so a slow download does not shorten it.
    entry.since.start();
    m_ticker.start();
    emit changed();
}

void GameImages::failed(const QString &url)
{
    m_entries[url].state = Picture::failed;
    emit changed();
}

void GameImages::tick()
{
    bool moving = false;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.state == Picture::loading
            || (entry.state == Picture::shown && entry.since.elapsed() < (kFadeOut + kFadeIn).count()))
            moving = true;
    // changed still goes out on the tick that stops the timer. If one tick reads 592 ms and the
    // next 608, the second finds nothing moving, yet it must repaint to show the picture at full
    // opacity.
    if (!moving)
        m_ticker.stop();
    emit changed();
}

void paintGameImageCard(QPainter &painter, const QRectF &box, qreal radius, const QString &title,
                        GameImages::Picture picture, const QPixmap &pixmap, GameImages::Fade fade, qreal ratio)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(box, QColor::fromRgba(style::scheme::surfaceContainer));
    // Fills the box without distorting the image, centred, with the overflow cut by the clip. A
    // 600 x 400 image in a 300 x 100 box is drawn at 300 x 200 and loses 50 at the top and at the
    // bottom. The target is in logical units, the source rectangle in the pixmap's own pixels.
    auto cover = [&painter, &box](const QPixmap &image) {
        if (image.isNull())
            return;
        const QSizeF size = image.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawPixmap(target, image, QRectF(image.rect()));
    };
    if (picture == GameImages::Picture::none || picture == GameImages::Picture::failed) {
        // The picture is 3:2; rendered at the size that covers the box, then cut by the clip.
        const QSize covering = QSizeF(600, 400).scaled(box.size(), Qt::KeepAspectRatioByExpanding).toSize();
        cover(svgPixmap(QLatin1String(kNoImage), covering, ratio));
    } else if (fade.placeholder > 0) {
        // The placeholder: a soft band of light moving across while the picture loads.
        const qreal phase = (QDateTime::currentMSecsSinceEpoch() % kPulseMs) / qreal(kPulseMs);
        // The phase comes from the wall clock, so cards painted together pulse in step and need no
        // stored start. 300 ms into the 1200 ms cycle the light stands a quarter of the way
        // across.
        QLinearGradient band(box.topLeft(), box.topRight());
        const QColor base = QColor::fromRgba(style::scheme::surfaceContainer);
        const QColor light = QColor::fromRgba(style::scheme::surfaceContainerHigh);
        band.setColorAt(0, base);
        // Kept off the exact ends, where it would share a position with a base stop and one would
        // replace the other.
        band.setColorAt(std::clamp(phase, 0.01, 0.99), light);
        band.setColorAt(1, base);
        painter.setOpacity(fade.placeholder);
        painter.fillRect(box, band);
        painter.setOpacity(1);
    }
    if (picture == GameImages::Picture::shown && fade.picture > 0) {
        painter.setOpacity(fade.picture);
        cover(pixmap);
        painter.setOpacity(1);
    }
    // Drawn over the picture and under the title, so that white text stays readable on a bright
    // picture.
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    const QColor dark = QColor::fromRgb(0x08, 0x00, 0x12);
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(0.4, Qt::transparent);
    QColor half = dark;
    half.setAlphaF(0.5);
    QColor most = dark;
    most.setAlphaF(0.75);
    shade.setColorAt(0.75, half);
    shade.setColorAt(1, most);
    painter.fillRect(box, shade);
    if (!title.isEmpty()) {
        QFont font = style::bodyFont(kTitleSize, QFont::ExtraBold);
        const qreal width = box.width() - 2 * kTitleInset;
        const QStringList lines = titleLines(title, font, width);
        const QFontMetricsF metrics(font);
        // Measured up from the bottom edge, so a longer title grows upwards and its last line
        // stays put.
        qreal y = box.bottom() - kTitleInset - lines.size() * metrics.height();
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (const QString &line : lines) {
            painter.drawText(QRectF(box.left() + kTitleInset, y, width, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height();
        }
    }
    painter.restore();
}
