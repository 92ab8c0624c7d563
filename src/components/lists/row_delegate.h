#pragma once

#include "components/lists/row_layout.h"

#include <QAbstractItemDelegate>

#include <memory>
#include <unordered_map>

// The base of the delegates that paint a keyed list's rows: sizeHint and paint both read a
// layout made once per row and width and kept under the row's key, until the row's value (its
// revision) or the width changes. A delegate lays out and paints; KeyedRowDelegate gives it
// the typed row.
class RowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit RowDelegate(QObject *parent = nullptr);
    ~RowDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The layout of a row at the width of the view the option names.
    const RowLayout &layoutOf(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The width a row is laid out at: a KeyedListView's row width, else the option's.
    static int rowWidth(const QStyleOptionViewItem &option);
    // Forgets every kept layout (a font or style change that moves all of them).
    void forgetLayouts();

protected:
    virtual std::unique_ptr<RowLayout> layOutIndex(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                   int width) const = 0;
    virtual void paintIndex(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                            const RowLayout &layout) const = 0;

private:
    struct Kept {
        int width = -1;
        quint64 revision = 0;
        std::unique_ptr<RowLayout> layout;
    };
    void forgetGoneRows(const QAbstractItemModel *model) const;

    mutable std::unordered_map<QString, Kept> m_layouts;
};
