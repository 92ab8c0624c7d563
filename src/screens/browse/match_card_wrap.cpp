/*
 * Draws matches as cards in a grid and keeps painted cards as pixmaps, so that scrolling mostly
 * copies them. Rows enter through setMatches, which drops repeated ids and gives the rest to the
 * model; the delegate lays out a row for a width and paints from that layout. Painting also
 * requests the picture, and the changed signal of GameImages repaints the viewport, which brings a
 * late or fading picture to the screen. Layouts hold translated texts, so a change of language has
 * to pass through relayOut.
 */
#include "screens/browse/match_card_wrap.h"

#include "components/lists/keyed_row_delegate.h"
#include "components/media/game_images.h"
#include "screens/browse/match_card.h"
#include "services/rawg_service.h"

#include <QCache>
#include <QPainter>
#include <QPixmap>
#include <QSet>

namespace {

// The cell is the card and half a gap around it; the card keeps a little room for its shadow.
constexpr int kShadow = 3;

struct MatchCardLayout : RowLayout {
    MatchCardGeometry geometry;
    QString url; // the picture, cropped
};

} // namespace

class MatchCardDelegate : public KeyedRowDelegate<MatchCardModel, MatchCardLayout>
{
public:
    MatchCardDelegate(const MatchCardModel *model, GameImages *images, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_images(images)
    {
    }

protected:
    MatchCardLayout layOutRow(const MatchWithGame &row, int width, const QStyleOptionViewItem &) const override
    {
        MatchCardLayout layout;
        layout.geometry = layOutMatchCard(row, width);
        // The row is kShadow taller than the card: a geometry 200 high gives a row of 203.
        // paintRow draws only the 200, and the rest is left for the shadow.
        layout.size = QSize(width, layout.geometry.height + kShadow);
        // A missing background and an empty one both end as an empty url.
        const QString image = row.game.background.value_or(QString());
        layout.url = image.isEmpty() ? QString() : cropRawgImageUrl(image);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MatchWithGame &row,
                  const MatchCardLayout &layout) const override
    {
        m_images->request(layout.url);
        const GameImages::Picture state = m_images->picture(layout.url);
        const qreal opacity = m_images->opacity(layout.url);
        const qreal placeholder = m_images->placeholderOpacity(layout.url);
        MatchCardPicture picture{int(state), m_images->pixmap(layout.url), opacity, placeholder};
        const QRectF box(option.rect.left(), option.rect.top(), option.rect.width(), layout.geometry.height);
        const qreal ratio = painter->device()->devicePixelRatioF();
        // A card that no fade moves is painted once and then copied: scrolling a long list
        // only blits the cards it has shown before.
        const bool steady = state == GameImages::Picture::none || state == GameImages::Picture::failed
            || (state == GameImages::Picture::shown && opacity >= 1);
        // A picture on its way or still fading looks different from one repaint to the next, so
        // such a card is painted directly and never enters the cache.
        if (!steady) {
            paintMatchCard(*painter, box, row, layout.geometry, picture, ratio);
        } else {
            // The key has to name what changes the look of a resting card. Anything new that
            // paintMatchCard draws from the row must join it, or the old pixmap would go on being
            // shown after the value changed.
            const QString key = row.match.id + QLatin1Char('|') + QString::number(option.rect.width())
                + QLatin1Char('|') + QString::number(ratio) + QLatin1Char('|') + QString::number(int(state))
                + QLatin1Char('|') + layout.geometry.titleText + QLatin1Char('|') + layout.geometry.dateText
                + QLatin1Char('|') + layout.geometry.statusText + QLatin1Char('|') + row.game.name + QLatin1Char('|')
                + QString::number(int(row.match.platform)) + QLatin1Char('|') + layout.url;
            const QRectF area = box.adjusted(-kMatchCardShadow, -kMatchCardShadow, kMatchCardShadow, kMatchCardShadow);
            const QPixmap *kept = m_painted.object(key);
            if (!kept) {
                // The pixmap is sized in device pixels: an area of 200 by 100 at ratio 1.5 becomes
                // 300 by 150. Setting the ratio on it lets the card be painted in the same logical
                // units as on screen.
                QPixmap card((area.size() * ratio).toSize());
                card.setDevicePixelRatio(ratio);
                // A new pixmap starts with undefined pixels; transparent ones let the shadow blend
                // with what lies behind.
                card.fill(Qt::transparent);
                QPainter cardPainter(&card);
                paintMatchCard(cardPainter, box.translated(-area.topLeft()), row, layout.geometry, picture, ratio);
                // Painting ends before the pixmap is copied into the cache below.
                cardPainter.end();
                // KiB at 4 bytes a pixel: 300 by 200 costs 234, so about 105 such cards fit. The
                // product is taken in 64 bits against overflow, and the least cost is 1 so that no
                // card counts as free.
                const int cost = qMax(1, int(qint64(card.width()) * card.height() * 4 / 1024));
                // The cache owns the pixmap and deletes it at once if it costs more than the whole
                // limit. That is why it is looked up again, with direct painting as the way out.
                m_painted.insert(key, new QPixmap(card), cost);
                kept = m_painted.object(key);
            }
            if (kept)
                painter->drawPixmap(area.topLeft(), *kept);
            else
                paintMatchCard(*painter, box, row, layout.geometry, picture, ratio);
        }
        // Drawn over the copy and not into it, so hover and focus need no cache entries of their
        // own.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            paintMatchCardHighlight(*painter, box);
    }

private:
    GameImages *m_images;
    // The painted cards, at most about a few screens of them (cost in KiB).
    mutable QCache<QString, QPixmap> m_painted{24 * 1024};
};

QString MatchCardRows::accessibleText(const MatchWithGame &row)
{
    // What the card shows, in its order: title, game, status.
    QStringList parts;
    // Empty parts are left out so that no stray comma is read: without a title, "Chess" and "Open"
    // give "Chess, Open".
    if (!row.match.title.isEmpty())
        parts << row.match.title;
    if (!row.game.name.isEmpty())
        parts << row.game.name;
    parts << matchStatusText(row.match.status);
    return parts.join(QStringLiteral(", "));
}

MatchCardWrap::MatchCardWrap(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : KeyedListView(parent)
    , m_images(new GameImages(std::move(images), this))
    , m_model(new MatchCardModel(this))
{
    setObjectName(QStringLiteral("match_cards"));
    setModel(m_model);
    m_delegate = new MatchCardDelegate(m_model, m_images, this);
    setRowDelegate(m_delegate);
    setGrid({kColumns, 0, kGap});
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(m_images, &GameImages::changed, viewport(), qOverload<>(&QWidget::update));
}

void MatchCardWrap::setMatches(const QList<MatchWithGame> &rows)
{
    // A key twice would make the model refuse the whole list: the first one stays.
    QSet<QString> keys;
    QList<MatchWithGame> shown;
    shown.reserve(rows.size());
    for (const MatchWithGame &row : rows) {
        // Only the id is compared: a, b, a becomes a, b in the same order, and the later row's
        // data is dropped.
        if (keys.contains(row.match.id))
            continue;
        keys.insert(row.match.id);
        shown << row;
    }
    m_model->setRows(std::move(shown));
}

void MatchCardWrap::relayOut()
{
    // Layouts go first, or the new pass could reuse the old texts. Painted cards may stay, since
    // their key contains those texts.
    m_delegate->forgetLayouts();
    scheduleDelayedItemsLayout();
    viewport()->update();
}
