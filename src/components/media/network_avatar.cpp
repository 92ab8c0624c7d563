/*
 * Paints a round badge with an initial or a person icon and fades a picture in over it once one
 * has been fetched. setImage clears what was shown and starts load, a coroutine that awaits a
 * local file from the cache and gives its path to showPicture, which decodes it and starts the
 * fade. paintEvent draws from m_picture and m_pictureOpacity alone, so those steps only set the
 * two and ask for a repaint. m_generation ties a load to the setImage call that began it, so a
 * late result cannot replace a newer one.
 */
#include "components/media/network_avatar.h"
#include "platform/alive_check.h"

#include "components/animation/entry_fade.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

NetworkAvatar::NetworkAvatar(int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fade(new QVariantAnimation(this))
{
    setFixedSize(2 * radius, 2 * radius);
    m_fade->setDuration(int(style::duration::fadeIn.count()));
    m_fade->setEasingCurve(style::easeOut());
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pictureOpacity = value.toReal();
        update();
    });
}

void NetworkAvatar::setName(const QString &name)
{
    // A blank name gives an empty initial, for which paintBadge draws the person icon instead.
    m_initial = name.trimmed().left(1).toUpper();
    setAccessibleName(name);
    update();
}

void NetworkAvatar::setImage(std::shared_ptr<NetworkImageCache> cache, const QUrl &url)
{
    // A newer address wins over a load still under way.
    const int generation = ++m_generation;
    // A fade left running would carry the opacity to 1 with no picture set; paintEvent would then
    // skip the badge and leave an empty circle.
    m_fade->stop();
    m_picture = QPixmap();
    m_pictureOpacity = 0;
    update();
    // The generation has already moved on here, so clearing the address also drops a load under
    // way.
    if (!cache || url.isEmpty()) {
        setState(PictureState::none);
        return;
    }
    setState(PictureState::loading);
    spawn(load(std::move(cache), url, generation), QStringLiteral("NetworkAvatar"));
}

QCoro::Task<> NetworkAvatar::load(std::shared_ptr<NetworkImageCache> cache, QUrl url, int generation)
{
    // Taken before the first suspension, because the widget may be deleted while the file is
    // awaited.
    const AliveCheck alive(this);
    QString path;
    // A throw leaves path empty, and the check further down turns that into the failed state.
    try {
        QCoro::Task<QString> file = cache->localFile(url);
        path = co_await std::move(file);
    } catch (...) {
        logFailure(QStringLiteral("NetworkAvatar: picture not loaded, the initial stays: "), std::current_exception(),
                   AppLogger::Level::warning);
    }
    // The alive test must come first, since m_generation may not be read once the widget is gone.
    // After two quick setImage calls the first load carries 1 while m_generation is 2, so it ends
    // here without touching the state.
    if (!alive || generation != m_generation)
        co_return;
    if (path.isEmpty()) {
        setState(PictureState::failed);
        co_return;
    }
    showPicture(path);
}

void NetworkAvatar::setState(PictureState state)
{
    m_state = state;
}

void NetworkAvatar::showPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Decode no more pixels than the circle shows: scaled to cover it.
    const qreal ratio = devicePixelRatioF();
    const QSize source = reader.size();
    const int side = int(std::ceil(2 * m_radius * ratio));
    // Shrinks only when both sides exceed the target, so a small picture is never enlarged here.
    // With radius 20 at ratio 1.5 the side is 60, and a 600 by 400 source is decoded at 90 by 60.
    // An invalid size skips this and decodes in full.
    if (source.isValid() && source.width() > side && source.height() > side)
        reader.setScaledSize(source.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull()) {
        appLog().warning(QStringLiteral("NetworkAvatar: picture not readable, the initial stays: ")
                         + reader.errorString());
        setState(PictureState::failed);
        return;
    }
    m_picture = QPixmap::fromImage(image);
    m_picture.setDevicePixelRatio(ratio);
    // Without a fade no valueChanged arrives, so the opacity and the repaint are set by hand.
    if (EntryFade::instant()) {
        m_pictureOpacity = 1;
        update();
    } else {
        m_fade->start();
    }
    // The state means the picture is decoded; the fade may only just have begun.
    setState(PictureState::shown);
}

void NetworkAvatar::paintBadge(QPainter &painter, const QRectF &circle)
{
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(style::colour::brandStart));
    gradient.setColorAt(1, QColor::fromRgba(style::colour::brandEnd));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    if (m_initial.isEmpty()) {
        // A quarter off each side leaves the icon the middle half of the circle.
        const qreal inset = circle.width() / 4;
        paintIcon(painter, circle.adjusted(inset, inset, -inset, -inset), AppIcon::personOutline, Qt::white);
        return;
    }
    painter.setFont(style::bodyFont(int(circle.height() * 0.4), QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, m_initial);
}

void NetworkAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The badge stays fully opaque beneath the fading picture and is left out once the picture is
    // at full opacity.
    if (m_pictureOpacity < 1)
        paintBadge(painter, circle);
    if (!m_picture.isNull() && m_pictureOpacity > 0) {
        // The clip has to be undone before the ring is drawn, or the outer half of its line would
        // be cut off.
        painter.save();
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        painter.setOpacity(m_pictureOpacity);
        // Covers the circle and centres the overflow: a picture of 60 by 40 logical pixels on a
        // circle of 38 becomes 57 by 38, with 9.5 clipped away on either side.
        const QSizeF shown = m_picture.deviceIndependentSize().scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center().x() - shown.width() / 2, circle.center().y() - shown.height() / 2,
                            shown.width(), shown.height());
        painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
        painter.restore();
    }
    painter.setOpacity(1);
    painter.setPen(QPen(style::withOpacity(style::colour::white, 0.25), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}
