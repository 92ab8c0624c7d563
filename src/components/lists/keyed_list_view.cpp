#include "components/lists/keyed_list_view.h"

#include "components/lists/keyed_list_model_base.h"
#include "components/lists/near_end_watcher.h"
#include "components/lists/row_delegate.h"
#include "components/style/app_style.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// Rows laid out per turn of the event loop when a whole list is laid out anew (the first fill,
// a width change): a long list never holds the window for all its rows at once.
constexpr int kBatchSize = 200;
// How finely the viewport is probed for the rows in view.
constexpr int kProbeStep = 8;

} // namespace

KeyedListView::KeyedListView(QWidget *parent)
    : QListView(parent)
{
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setUniformItemSizes(false);
    setLayoutMode(Batched);
    setBatchSize(kBatchSize);
    setResizeMode(Adjust);
    setMovement(Static);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows wrap their texts to the width: the list view lays them out again, a moment after the
    // last resize step, when the width changes (not only the height).
    setWordWrap(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QScrollBar *bar = verticalScrollBar();
    m_nearEnd = new NearEndWatcher(bar, this);
    connect(m_nearEnd, &NearEndWatcher::nearEnd, this, &KeyedListView::nearEnd);
    // A reversed list at its newest row stays there through every new layout (a resize, the
    // batches of a first layout).
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_atEnd = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_reversed && m_atEnd)
            bar->setValue(maximum);
    });
}

KeyedListView::~KeyedListView() = default;

void KeyedListView::setModel(QAbstractItemModel *model)
{
    disconnect(m_aboutToReplace);
    disconnect(m_replaced);
    QListView::setModel(model);
    if (auto *keyed = qobject_cast<KeyedListModelBase *>(model)) {
        m_aboutToReplace
            = connect(keyed, &KeyedListModelBase::rowsAboutToBeReplaced, this, &KeyedListView::keepRowsInPlace);
        m_replaced = connect(keyed, &KeyedListModelBase::rowsReplaced, this, &KeyedListView::putRowsBack);
    }
}

void KeyedListView::setRowDelegate(RowDelegate *delegate)
{
    setItemDelegate(delegate);
    m_delegate = delegate;
}

void KeyedListView::setReversed(bool reversed)
{
    m_reversed = reversed;
    m_nearEnd->setReversed(reversed);
}

void KeyedListView::setGrid(const GridCells &cells)
{
    m_grid = true;
    m_cells = cells;
    setFlow(LeftToRight);
    setWrapping(true);
    // The list view puts its spacing on every side of every cell.
    setSpacing(cells.spacing / 2);
    scheduleDelayedItemsLayout();
}

int KeyedListView::rowWidth() const
{
    if (!m_grid)
        return qMax(1, viewport()->width() - 2 * spacing());
    // The width a wrapping list lays its cells out in: the viewport as if the vertical scroll
    // bar were there, so that the bar's arrival does not change the columns.
    int bound = maximumViewportSize().width();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
        && !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, verticalScrollBar())) {
        int frame = 0;
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
            QStyleOption option;
            option.initFrom(this);
            frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option) * 2;
        }
        bound -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()) + frame;
    }
    // Each cell takes its width and the spacing (half on each side), a pixel short of the
    // bound: the wrap is strict.
    const int gap = spacing() * 2;
    const int usable = qMax(1, bound - 1 - gap);
    int columns = m_cells.columns;
    if (columns <= 0) {
        columns = m_cells.maxCellWidth > 0 ? int(std::ceil(double(usable) / (m_cells.maxCellWidth + gap))) : 1;
        columns = qMax(1, columns);
    }
    return qMax(1, (usable - (columns - 1) * gap) / columns);
}

void KeyedListView::setEndReached(bool reached)
{
    m_nearEnd->setEndReached(reached);
    if (!m_pages) {
        m_pages = true;
        updateContentCount();
    }
}

void KeyedListView::updateContentCount()
{
    // The list view lays out already while its constructor runs.
    if (!m_nearEnd)
        return;
    // Only once laid out does the scroll range say whether the rows fit (an empty content size:
    // not laid out yet). A list that does not page has no end to ask for.
    const bool laidOut = m_pages && model() && !contentsSize().isEmpty();
    m_nearEnd->setContentCount(laidOut ? model()->rowCount(rootIndex()) : 0);
}

void KeyedListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_nearEnd->setShown(true);
}

void KeyedListView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    m_nearEnd->setShown(false);
}

QString KeyedListView::currentKey() const
{
    return currentIndex().data(KeyedListModelBase::KeyRole).toString();
}

void KeyedListView::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (plain && m_focusedButton >= 0 && (enter || event->key() == Qt::Key_Space) && currentIndex().isValid()) {
        pressRowButton(currentIndex(), m_focusedButton);
        event->accept();
        return;
    }
    if (enter && plain) {
        if (currentIndex().isValid()) {
            emit rowActivated(currentKey());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

std::vector<HitArea> KeyedListView::rowButtons(const QModelIndex &index) const
{
    std::vector<HitArea> buttons;
    if (!index.isValid() || !m_delegate)
        return buttons;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    for (const HitArea &area : m_delegate->layoutOf(option, index).hitAreas) {
        if (!area.name.isEmpty())
            buttons.push_back(area);
    }
    return buttons;
}

void KeyedListView::activateRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    emit rowActivated(index.data(KeyedListModelBase::KeyRole).toString());
}

void KeyedListView::pressRowButton(const QModelIndex &index, int button)
{
    const std::vector<HitArea> buttons = rowButtons(index);
    if (button < 0 || button >= int(buttons.size()))
        return;
    const HitArea area = buttons.at(std::size_t(button));
    emit hitAreaClicked(index.data(KeyedListModelBase::KeyRole).toString(), area.id, area.value);
}

// Tab goes through the current row's buttons, then on out of the list; Shift+Tab comes back
// through them to the row, then out.
bool KeyedListView::focusNextPrevChild(bool next)
{
    if (hasFocus() && currentIndex().isValid()) {
        const int count = int(rowButtons(currentIndex()).size());
        if (next && m_focusedButton + 1 < count) {
            focusButton(m_focusedButton + 1);
            return true;
        }
        if (!next && m_focusedButton >= 0) {
            focusButton(m_focusedButton - 1);
            return true;
        }
    }
    focusButton(-1);
    return QListView::focusNextPrevChild(next);
}

void KeyedListView::focusButton(int button)
{
    if (m_focusedButton == button)
        return;
    m_focusedButton = button;
    viewport()->update();
    if (!QAccessible::isActive() || !currentIndex().isValid())
        return;
    // A screen reader follows the keyboard to the row, or to its button.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *row = list ? list->child(currentIndex().row()) : nullptr;
    QAccessibleInterface *focused = row && button >= 0 ? row->child(button) : row;
    if (focused) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void KeyedListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_focusedButton = -1;
    QListView::currentChanged(current, previous);
}

void KeyedListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_focusedButton < 0 || !hasFocus() || !currentIndex().isValid())
        return;
    const std::vector<HitArea> buttons = rowButtons(currentIndex());
    if (m_focusedButton >= int(buttons.size()))
        return;
    // The focus ring of the row's button that has the keyboard.
    const QRect ring = buttons.at(std::size_t(m_focusedButton))
                           .rect.translated(visualRect(currentIndex()).topLeft())
                           .adjusted(-2, -2, 2, 2);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(style::colour::blue), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(ring).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void KeyedListView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void KeyedListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    if (hitAt(event->position().toPoint()).found)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void KeyedListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    if (!click)
        return;
    const QString key = index.data(KeyedListModelBase::KeyRole).toString();
    const Hit hit = hitAt(point);
    if (hit.found)
        emit hitAreaClicked(key, hit.area, hit.value);
    else
        emit rowActivated(key);
}

void KeyedListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A changed row may have another height; the list view would keep the old one.
    scheduleDelayedItemsLayout();
}

void KeyedListView::updateGeometries()
{
    QListView::updateGeometries();
    updateContentCount();
}

KeyedListView::Hit KeyedListView::hitAt(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !m_delegate)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const HitArea *area = m_delegate->layoutOf(option, index).hitAreaAt(point - option.rect.topLeft());
    if (!area)
        return {};
    return {index, area->id, area->value, true};
}

// Before a new list: which rows are in view and where, or that a reversed list sits at its
// newest end. Only rows the view has laid out are probed (indexAt knows no others).
void KeyedListView::keepRowsInPlace()
{
    m_anchors.clear();
    m_stickToEnd = false;
    m_nearEnd->setSuspended(true);
    QScrollBar *bar = verticalScrollBar();
    if (!model() || model()->rowCount() == 0) {
        m_stickToEnd = m_reversed;
        return;
    }
    executeDelayedItemsLayout();
    if (m_reversed && bar->value() >= bar->maximum()) {
        m_stickToEnd = true;
        return;
    }
    const int x = spacing() + 1;
    QModelIndex last;
    for (int y = 0; y < viewport()->height(); y += kProbeStep) {
        const QModelIndex index = indexAt(QPoint(x, y));
        if (!index.isValid() || index == last)
            continue;
        last = index;
        m_anchors.push_back({QPersistentModelIndex(index), visualRect(index).top()});
    }
}

// After it: the list is laid out at once (the changed rows are the only ones measured), and
// the first row still shown is put back where it was. A reversed list that was empty or at
// its newest row is laid out whole at once too, to open at the bottom.
void KeyedListView::putRowsBack()
{
    QScrollBar *bar = verticalScrollBar();
    // Nothing in view to keep (a first fill): the view lays the rows out in batches.
    if (!m_stickToEnd && m_anchors.empty()) {
        m_nearEnd->setSuspended(false);
        return;
    }
    layOutNow();
    if (m_stickToEnd) {
        bar->setValue(bar->maximum());
    } else {
        for (const Anchor &anchor : m_anchors) {
            if (!anchor.index.isValid())
                continue;
            bar->setValue(bar->value() + visualRect(anchor.index).top() - anchor.top);
            break;
        }
    }
    m_anchors.clear();
    m_stickToEnd = false;
    m_nearEnd->setSuspended(false);
}

void KeyedListView::layOutNow()
{
    const LayoutMode mode = layoutMode();
    setLayoutMode(SinglePass);
    executeDelayedItemsLayout();
    setLayoutMode(mode);
}
