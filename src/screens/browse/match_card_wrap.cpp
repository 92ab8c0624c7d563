#include "screens/browse/match_card_wrap.h"

#include "components/lists/keyed_row_delegate.h"
#include "components/media/game_images.h"
#include "screens/browse/match_card.h"
#include "services/rawg_service.h"

#include <QPainter>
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
        layout.size = QSize(width, layout.geometry.height + kShadow);
        const QString image = row.game.background.value_or(QString());
        layout.url = image.isEmpty() ? QString() : cropRawgImageUrl(image);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MatchWithGame &row,
                  const MatchCardLayout &layout) const override
    {
        m_images->request(layout.url);
        MatchCardPicture picture{int(m_images->picture(layout.url)), m_images->pixmap(layout.url),
                                 m_images->opacity(layout.url), m_images->placeholderOpacity(layout.url)};
        const QRectF box(option.rect.left(), option.rect.top(), option.rect.width(), layout.geometry.height);
        const bool highlighted = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
        paintMatchCard(*painter, box, row, layout.geometry, picture, highlighted,
                       painter->device()->devicePixelRatioF());
    }

private:
    GameImages *m_images;
};

QString MatchCardRows::accessibleText(const MatchWithGame &row)
{
    // What the card shows, in its order: title, game, status.
    QStringList parts;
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
        if (keys.contains(row.match.id))
            continue;
        keys.insert(row.match.id);
        shown << row;
    }
    m_model->setRows(std::move(shown));
}

void MatchCardWrap::relayOut()
{
    m_delegate->forgetLayouts();
    scheduleDelayedItemsLayout();
    viewport()->update();
}
