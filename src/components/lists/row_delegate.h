#pragma once

#include "components/lists/row_layout.h"

#include <QAbstractItemDelegate>

#include <list>
#include <memory>
#include <unordered_map>

// The base of the delegates that paint a keyed list's rows: sizeHint and paint both read a
// layout made once per row and width and kept under the row's key, until the row's value (its
// revision) or the width changes. Every row keeps its size, which the view asks for on each
// layout; only the rows used last (those in and near the view) keep their whole layout, and a
// row coming back into view is measured again. A delegate lays out and paints;
// KeyedRowDelegate gives it the typed row.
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

    // How many rows keep their whole layout: a few viewports' worth of rows.
    static constexpr std::size_t kLayoutsKept = 384;
    // The rows holding a whole layout now (at most kLayoutsKept).
    std::size_t layoutsHeld() const { return m_recent.size(); }

protected:
    virtual std::unique_ptr<RowLayout> layOutIndex(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                   int width) const = 0;
    virtual void paintIndex(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                            const RowLayout &layout) const = 0;

private:
    struct Kept {
        int width = -1;
        quint64 revision = 0;
        QSize size;
        std::unique_ptr<RowLayout> layout;
        std::list<QString>::iterator recent; // valid while the layout is held
    };
    Kept &measured(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void hold(const QString &key, Kept &kept, std::unique_ptr<RowLayout> layout) const;
    void forgetGoneRows(const QAbstractItemModel *model) const;

    mutable std::unordered_map<QString, Kept> m_layouts;
    // The keys of the rows holding a whole layout, the one used last first.
    mutable std::list<QString> m_recent;
};
