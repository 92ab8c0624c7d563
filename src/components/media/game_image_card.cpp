/*
 * Shows one game's picture card as a widget. setGame keeps the title and the cropped URL and asks
 * GameImages for the picture; after that, its changed signal schedules repaints. paintEvent then
 * looks up state, pixmap and fade by the same URL, so the widget holds no loading state of its
 * own.
 */
#include "components/media/game_image_card.h"

#include "components/media/game_images.h"
#include "services/rawg_service.h"

#include <QPainter>

namespace {

constexpr int kCornerInset = 8;

} // namespace

GameImageCard::GameImageCard(std::shared_ptr<NetworkImageCache> images, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_images(new GameImages(std::move(images), this))
    , m_radius(radius)
{
    setObjectName(QStringLiteral("game_image_card"));
    connect(m_images, &GameImages::changed, this, qOverload<>(&QWidget::update));
}

void GameImageCard::setGame(const QString &title, const QString &image)
{
    m_title = title;
    m_url = image.isEmpty() ? QString() : cropRawgImageUrl(image);
    setAccessibleName(title);
    m_images->request(m_url);
    update();
}

// A picture still loading does not count as missing, so the answer can turn from false to true
// when a fetch fails.
bool GameImageCard::showsNoImage() const
{
    const GameImages::Picture picture = m_images->picture(m_url);
    return picture == GameImages::Picture::none || picture == GameImages::Picture::failed;
}

void GameImageCard::setCornerWidget(QWidget *corner)
{
    // Setting the same widget again must not delete it; null only removes the old one.
    if (m_corner && m_corner != corner)
        m_corner->deleteLater();
    m_corner = corner;
    if (corner) {
        corner->setParent(this);
        corner->move(kCornerInset, kCornerInset);
        corner->show();
    }
}

void GameImageCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGameImageCard(painter, QRectF(rect()), m_radius, m_title, m_images->picture(m_url), m_images->pixmap(m_url),
                       m_images->fade(m_url), devicePixelRatioF());
}

void GameImageCard::resizeEvent(QResizeEvent *)
{
    if (m_corner)
        m_corner->move(kCornerInset, kCornerInset);
}
