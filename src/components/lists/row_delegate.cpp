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

// A view lays out every row on each change of the list and of the width: with the sizes
// kept, that is a lookup per row, and only new or changed rows are measured.
RowDelegate::Kept &RowDelegate::measured(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString key = index.data(KeyedListModelBase::KeyRole).toString();
    const quint64 revision = index.data(KeyedListModelBase::RevisionRole).toULongLong();
    const int width = rowWidth(option);
    Kept &kept = m_layouts[key];
    if (kept.width != width || kept.revision != revision) {
        kept.width = width;
        kept.revision = revision;
        hold(key, kept, layOutIndex(option, index, width));
    }
    return kept;
}

const RowLayout &RowDelegate::layoutOf(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Kept &kept = measured(option, index);
    if (!kept.layout) {
        // Given back while the row was far from view: the same value at the same width.
        hold(index.data(KeyedListModelBase::KeyRole).toString(), kept, layOutIndex(option, index, kept.width));
    } else if (kept.recent != m_recent.begin()) {
        m_recent.splice(m_recent.begin(), m_recent, kept.recent);
    }
    return *kept.layout;
}

// A whole layout (a shaped text above all) weighs kilobytes: a long history scrolled through
// would keep every row's. The rows used longest ago give theirs back and keep their size.
void RowDelegate::hold(const QString &key, Kept &kept, std::unique_ptr<RowLayout> layout) const
{
    if (kept.layout) {
        m_recent.splice(m_recent.begin(), m_recent, kept.recent);
    } else {
        m_recent.push_front(key);
        kept.recent = m_recent.begin();
    }
    kept.layout = std::move(layout);
    kept.size = kept.layout->size;
    while (m_recent.size() > kLayoutsKept) {
        auto oldest = m_layouts.find(m_recent.back());
        if (oldest != m_layouts.end())
            oldest->second.layout.reset();
        m_recent.pop_back();
    }
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    forgetGoneRows(index.model());
    return measured(option, index).size;
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintIndex(painter, option, index, layoutOf(option, index));
}

void RowDelegate::forgetLayouts()
{
    m_layouts.clear();
    m_recent.clear();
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
    // What is left holding a layout belongs to rows gone from the list.
    for (const auto &[key, kept] : m_layouts) {
        if (kept.layout)
            m_recent.erase(kept.recent);
    }
    m_layouts = std::move(shown);
}
