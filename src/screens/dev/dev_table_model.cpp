/*
 * Holds one page of rows as a grid of values in column order, so that a view can reach a cell by
 * its two indexes. setPage() swaps the whole content inside a model reset and clear() does the
 * same with nothing; the first row's offset serves only the row headings.
 */
#include "screens/dev/dev_table_model.h"

#include "components/style/app_style.h"

#include <QColor>

namespace {
// A long JSON text shows its start in the cell; the tooltip holds it whole.
constexpr int kCellLength = 80;
} // namespace

DevTableModel::DevTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DevTableModel::setPage(const QStringList &columns, const QList<SqlRow> &rows, qint64 firstRow)
{
    beginResetModel();
    m_columns = columns;
    m_firstRow = firstRow;
    m_rows.clear();
    m_rows.reserve(rows.size());
    // Values are looked up by column name and stored in the order of the columns. Each stored row
    // thus has exactly one value per column, which data() relies on when it indexes.
    for (const SqlRow &row : rows) {
        QList<SqlValue> values;
        values.reserve(columns.size());
        for (const QString &column : columns)
            values << row.value(column);
        m_rows << values;
    }
    endResetModel();
}

void DevTableModel::clear()
{
    setPage({}, {}, 0);
}

int DevTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DevTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DevTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const SqlValue &value = m_rows.at(index.row()).at(index.column());
    switch (role) {
    // A text of 80 characters stays whole; one of 81 shows its first 80 and an ellipsis.
    case Qt::DisplayRole: {
        const QString text = value.toString();
        return text.size() > kCellLength ? text.left(kCellLength) + QChar(0x2026) : text;
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return value.toString();
    case Qt::ForegroundRole:
        // NULL stands apart from the text "null".
        if (value.isNull())
            return QVariant::fromValue(style::withOpacity(style::colour::white, 0.38));
        return {};
    default: return {};
    }
}

QVariant DevTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section)) : QVariant();
    // Numbers run on across pages: with a first row of 50 the top row is headed 51.
    return QString::number(m_firstRow + section + 1);
}

Qt::ItemFlags DevTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
