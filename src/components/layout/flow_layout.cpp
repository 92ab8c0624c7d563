/*
 * Places items in wrapping rows, with arrange doing both the measuring and the placing.
 * heightForWidth runs it without touching the items and setGeometry runs it to move them, so the
 * height promised and the rows drawn come from the same steps. The measured height is cached for
 * one width, and invalidate drops it whenever an item or a setting changes.
 */
#include "components/layout/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items: takeAt hands each one over and returns null once the list is empty,
// which ends the loop. Deleting a widget's item leaves the widget itself to its parent.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setHorizontalSpacing(int spacing)
{
    m_horizontalSpacing = spacing;
    invalidate();
}

void FlowLayout::setVerticalSpacing(int spacing)
{
    m_verticalSpacing = spacing;
    invalidate();
}

void FlowLayout::setCentred(bool centred)
{
    m_centred = centred;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

void FlowLayout::invalidate()
{
    // No real width is -1, so the next heightForWidth measures again. Without this override a
    // changed item would leave the old height in use.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = arrange(QRect(0, 0, width, 0), false);
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize FlowLayout::minimumSize() const
{
    // The widest item alone on its row.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    int placed = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing is added from the second item on: widths 40, 30 and 20 with spacing 8 give 106.
        width += hint.width() + (placed++ > 0 ? m_horizontalSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int rowWidth = std::max(area.width(), 0);

    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    std::vector<Placed> row;
    int rowUsed = 0;
    int rowHeight = 0;
    int y = area.y();
    bool anyRow = false;

    // Cells are placed only when their row is complete, because centring needs the row's full
    // width and height.
    const auto closeRow = [&] {
        if (row.empty())
            return;
        if (apply) {
            // With a row width of 200 and 150 used, a centred row starts 25 in.
            int x = area.x() + (m_centred ? std::max(0, (rowWidth - rowUsed) / 2) : 0);
            const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
            for (const Placed &placed : row) {
                QRect cell(QPoint(x, y + (rowHeight - placed.size.height()) / 2), placed.size);
                // Mirrors the cell within the area: in an area from 0 to 99, a cell covering 0 to
                // 29 moves to 70 to 99.
                if (rightToLeft)
                    cell.moveLeft(area.x() + area.right() - cell.right());
                placed.item->setGeometry(cell);
                x += placed.size.width() + m_horizontalSpacing;
            }
        }
        y += rowHeight + m_verticalSpacing;
        anyRow = true;
        row.clear();
        rowUsed = 0;
        rowHeight = 0;
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // The minimum is applied last, so it wins over a smaller maximum.
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the row gets the row, no more.
        if (size.width() > rowWidth && rowWidth > 0)
            size.setWidth(std::max(rowWidth, item->minimumSize().width()));
        // Asked after the width is settled, since wrapped text grows taller as it gets narrower.
        if (item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        // With a row width of 100 and spacing 10, two items of 40 need 90 and share a row; a third
        // would need 140 and starts the next one. An item is never refused by an empty row,
        // however wide it is.
        const int needed = row.empty() ? size.width() : rowUsed + m_horizontalSpacing + size.width();
        if (!row.empty() && needed > rowWidth)
            closeRow();
        // Worked out again because closeRow may just have emptied the row.
        rowUsed = row.empty() ? size.width() : rowUsed + m_horizontalSpacing + size.width();
        rowHeight = std::max(rowHeight, size.height());
        row.push_back(Placed{item, size});
    }
    // The loop closes a row only when another item follows, so the last one is closed here.
    closeRow();
    // Each closed row added spacing below it, and the last one's is taken back: two rows of 20
    // with spacing 4 reach 48 and give 44. With no row there is none to take back.
    const int contentHeight = anyRow ? y - m_verticalSpacing - area.y() : 0;
    return contentHeight + margins.top() + margins.bottom();
}
