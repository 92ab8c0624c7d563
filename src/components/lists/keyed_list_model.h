#pragma once

#include "components/lists/keyed_list_model_base.h"

#include <concepts>
#include <utility>

// How a keyed list model reads its rows: the key that names a row across lists (unique in a
// list) and the text a screen reader says for it. Optionally `roles()` with `data(row, role)`
// for more roles (from KeyedListModelBase::FirstRowRole on), so that a change names them, and
// `roleNames()` to name them to automation.
//
//     struct FriendRows {
//         static QString key(const Friend &row) { return row.id; }
//         static QString accessibleText(const Friend &row) { return row.name; }
//     };
//     using FriendListModel = KeyedListModel<Friend, FriendRows>;
// clang-format off
template <typename Traits, typename Row>
concept KeyedRowTraits = requires(const Row &row) {
    { Traits::key(row) } -> std::convertible_to<QString>;
    { Traits::accessibleText(row) } -> std::convertible_to<QString>;
};

template <typename Traits, typename Row>
concept KeyedRowTraitsWithRoles = KeyedRowTraits<Traits, Row> && requires(const Row &row, int role) {
    { Traits::roles() } -> std::convertible_to<QList<int>>;
    { Traits::data(row, role) } -> std::convertible_to<QVariant>;
};

template <typename Traits>
concept KeyedRowTraitsWithRoleNames = requires {
    { Traits::roleNames() } -> std::convertible_to<QHash<int, QByteArray>>;
};
// clang-format on

// A list model over a holder's list of rows (values with a key and operator==). setRows diffs
// each new list against the shown one and applies the difference as removals, moves, inserts
// and changes; an equal list changes nothing.
// clang-format off
template <typename Row, typename Traits>
    requires KeyedRowTraits<Traits, Row>
class KeyedListModel : public KeyedListModelBase
// clang-format on
{
public:
    using RowType = Row;

    explicit KeyedListModel(QObject *parent = nullptr)
        : KeyedListModelBase(parent)
    {
    }

    // False, with a logged error and the shown list kept, when two rows share a key.
    bool setRows(QList<Row> rows)
    {
        QList<QString> keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.append(Traits::key(row));
        m_pending = std::move(rows);
        const bool applied = applyKeys(keys);
        // The shown list now equals the new one row by row: keep the new one, which shares
        // its rows with the holder's state.
        if (applied)
            m_rows = std::move(m_pending);
        m_pending = {};
        return applied;
    }

    // The traits' names of their roles too, when they give them.
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = KeyedListModelBase::roleNames();
        if constexpr (KeyedRowTraitsWithRoleNames<Traits>)
            names.insert(Traits::roleNames());
        return names;
    }

    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int row) const { return m_rows[row]; }

protected:
    void removeStored(int first, int count) override { m_rows.remove(first, count); }
    void moveStored(int from, int to) override { m_rows.move(from, to); }
    void reorderStored(const std::vector<int> &order) override
    {
        QList<Row> reordered;
        reordered.reserve(m_rows.size());
        for (int from : order)
            reordered.append(m_rows[from]);
        m_rows = std::move(reordered);
    }
    void insertStored(int at, int source, int count) override
    {
        // One shift of the rows after `at` for the whole run; the new list is only read (it
        // shares its rows with the holder's state).
        const QList<Row> &pending = m_pending;
        m_rows.insert(at, count, pending[source]);
        for (int i = 1; i < count; ++i)
            m_rows[at + i] = pending[source + i];
    }
    std::optional<QList<int>> takeChanged(int at, int source) override
    {
        const Row &now = std::as_const(m_rows)[at];
        const Row &next = std::as_const(m_pending)[source];
        if (now == next)
            return std::nullopt;
        QList<int> roles;
        if (Traits::accessibleText(now) != Traits::accessibleText(next))
            roles << Qt::DisplayRole << Qt::AccessibleTextRole;
        if constexpr (KeyedRowTraitsWithRoles<Traits, Row>) {
            for (int role : Traits::roles()) {
                if (Traits::data(now, role) != Traits::data(next, role))
                    roles << role;
            }
        }
        m_rows[at] = next;
        return roles;
    }
    QVariant rowData(int row, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return Traits::accessibleText(m_rows[row]);
        if constexpr (KeyedRowTraitsWithRoles<Traits, Row>)
            return Traits::data(m_rows[row], role);
        return {};
    }

private:
    QList<Row> m_rows;
    QList<Row> m_pending;
};
