#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>

class KeyedListView;

// A keyed list as a screen reader meets it: a list whose children are its rows (child i is
// row i), named by the model's accessible text, and each row's buttons (its named hit areas)
// the row's own children, pressable. Rows and buttons a reader has met are kept by the row's
// key until the row leaves the list.
class KeyedListAccessible : public QAccessibleWidget
{
public:
    explicit KeyedListAccessible(KeyedListView *view);
    ~KeyedListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    KeyedListView *view() const;
    void forgetGoneRows();

    mutable QHash<QString, QAccessible::Id> m_rows;
};
