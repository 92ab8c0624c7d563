#pragma once

#include "components/lists/row_delegate.h"

#include <concepts>

// A painting delegate over one KeyedListModel<Row, Traits>: the screen lays out and paints
// its typed row, and the base keeps the layouts. The view shows that model itself (no proxy).
//
//     struct FriendCellLayout : RowLayout { QRect avatar; QString name; };
//     class FriendCellDelegate : public KeyedRowDelegate<FriendListModel, FriendCellLayout> { ... };
// clang-format off
template <typename Model, typename Layout>
    requires std::derived_from<Layout, RowLayout>
class KeyedRowDelegate : public RowDelegate
// clang-format on
{
public:
    using Row = typename Model::RowType;

    explicit KeyedRowDelegate(const Model *model, QObject *parent = nullptr)
        : RowDelegate(parent)
        , m_model(model)
    {
    }

protected:
    // The layout of a row `width` wide; its size's width is normally `width`.
    virtual Layout layOutRow(const Row &row, int width, const QStyleOptionViewItem &option) const = 0;
    // Paints the row in option.rect (option.state says selected, hovered, focused).
    virtual void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const Row &row,
                          const Layout &layout) const = 0;

    const Model *model() const { return m_model; }

private:
    std::unique_ptr<RowLayout> layOutIndex(const QStyleOptionViewItem &option, const QModelIndex &index,
                                           int width) const final
    {
        return std::make_unique<Layout>(layOutRow(m_model->row(index.row()), width, option));
    }
    void paintIndex(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                    const RowLayout &layout) const final
    {
        paintRow(painter, option, m_model->row(index.row()), static_cast<const Layout &>(layout));
    }

    const Model *m_model;
};
