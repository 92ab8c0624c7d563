#include "components/lists/row_delegate.h"

#include "components/lists/keyed_list_model_base.h"
#include "components/lists/keyed_list_view.h"

RowDelegate::RowDelegate(QObject *parent)
    : QAbstractItemDelegate(parent)
{
}

RowDelegate::~RowDelegate() = default;

int RowDelegate::rowWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const KeyedListView *>(option.widget))
        return view->rowWidth();
    return option.rect.width();
}

// A view lays out every row on each change of the list and of the width: with the layouts
// kept, that is a lookup per row, and only new or changed rows are measured.
const RowLayout &RowDelegate::layoutOf(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString key = index.data(KeyedListModelBase::KeyRole).toString();
    const quint64 revision = index.data(KeyedListModelBase::RevisionRole).toULongLong();
    const int width = rowWidth(option);
    Kept &kept = m_layouts[key];
    if (!kept.layout || kept.width != width || kept.revision != revision) {
        kept.layout = layOutIndex(option, index, width);
        kept.width = width;
        kept.revision = revision;
    }
    return *kept.layout;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    forgetGoneRows(index.model());
    return layoutOf(option, index).size;
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintIndex(painter, option, index, layoutOf(option, index));
}

void RowDelegate::forgetLayouts()
{
    m_layouts.clear();
}

// Rows that left the list leave their layouts behind; once those outnumber the rows, only the
// rows still shown keep theirs.
void RowDelegate::forgetGoneRows(const QAbstractItemModel *model) const
{
    const int rows = model ? model->rowCount() : 0;
    if (m_layouts.size() <= std::size_t(rows) * 2 + 256)
        return;
    std::unordered_map<QString, Kept> shown;
    shown.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QString key = model->index(row, 0).data(KeyedListModelBase::KeyRole).toString();
        auto found = m_layouts.find(key);
        if (found != m_layouts.end())
            shown.emplace(key, std::move(found->second));
    }
    m_layouts = std::move(shown);
}
