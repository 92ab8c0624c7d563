/*
 * Lays games out as cells of a keyed list in grid form. setGames filters the cells and gives them
 * to the model; the view then has GameCellDelegate size and paint them. Painting a cell is what
 * requests its picture, and the images' changed signal repaints the viewport, with no new layout
 * since a cell's size does not depend on its picture.
 */
#include "components/media/game_results_grid.h"

#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/media/game_images.h"
#include "components/style/app_style.h"
#include "services/rawg_service.h"

#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr qreal kBoxRadius = 16;
constexpr qreal kPictureRadius = 12;
// This inset takes the outer radius of 16 down to the picture's 12, so the two rounded corners run
// parallel.
constexpr int kBoxPadding = 4;

struct GameCellLayout : RowLayout {
    QString url; // cropped
};

class GameCellDelegate : public KeyedRowDelegate<GameCellModel, GameCellLayout>
{
public:
    GameCellDelegate(const GameCellModel *model, GameImages *images, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_images(images)
    {
    }

protected:
    GameCellLayout layOutRow(const GameCell &cell, int width, const QStyleOptionViewItem &) const override
    {
        GameCellLayout layout;
        // The height follows from the width alone: a cell 360 wide is 200 high.
        layout.size = QSize(width, qRound(width / GameResultsGrid::kAspect));
        // Cropped here so that the kept layout carries the URL and repaints need not work it out
        // again.
        layout.url = cell.image.isEmpty() ? QString() : cropRawgImageUrl(cell.image);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const GameCell &cell,
                  const GameCellLayout &layout) const override
    {
        // Called on each paint, but only the first call for a URL starts a fetch. It comes before
        // the reads below so that they find the entry.
        m_images->request(layout.url);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(style::withOpacity(style::colour::black, 0.45));
        painter->drawRoundedRect(box, kBoxRadius, kBoxRadius);
        const QRectF picture = box.adjusted(kBoxPadding, kBoxPadding, -kBoxPadding, -kBoxPadding);
        paintGameImageCard(*painter, picture, kPictureRadius, cell.name, m_images->picture(layout.url),
                           m_images->pixmap(layout.url), m_images->fade(layout.url),
                           painter->device()->devicePixelRatioF());
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            // Inset by 1, the 1.5 wide stroke reaches 0.75 outwards and stays inside the cell.
            painter->setPen(QPen(style::withOpacity(style::colour::white, 0.7), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), kBoxRadius, kBoxRadius);
        }
        painter->restore();
    }

private:
    GameImages *m_images;
};

} // namespace

GameResultsGrid::GameResultsGrid(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_images(new GameImages(std::move(images), this))
    , m_model(new GameCellModel(this))
    , m_view(new KeyedListView(this))
{
    setObjectName(QStringLiteral("game_results_grid"));
    m_view->setObjectName(QStringLiteral("game_results_view"));
    m_view->setModel(m_model);
    m_view->setRowDelegate(new GameCellDelegate(m_model, m_images, m_view));
    m_view->setGrid({kColumns, 0, kGap});
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    m_view->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The signal does not say which URL changed, so the whole viewport is repainted.
    connect(m_images, &GameImages::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_view, &KeyedListView::rowActivated, this, &GameResultsGrid::picked);
}

void GameResultsGrid::setGames(QList<GameCell> cells)
{
    QSet<QString> keys;
    QList<GameCell> shown;
    // The first cell with a key wins and the order is kept: keys a, b, a give a, b.
    for (const GameCell &cell : cells)
        if (!keys.contains(cell.key)) {
            keys.insert(cell.key);
            shown << cell;
        }
    // Copied before the list is moved into the model, so games() returns just what is shown.
    m_cells = shown;
    m_model->setRows(std::move(shown));
}
