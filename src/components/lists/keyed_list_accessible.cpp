/*
 * Presents a keyed list to assistive technology as a tree of list, rows and row buttons. Nodes are
 * made on demand by child(), registered with QAccessible and owned through their ids: the list
 * keeps row ids by key, and a row keeps button ids by position. Row and button nodes hold a
 * guarded view pointer and a persistent index, so each can tell when its view or row has gone and
 * report itself invalid. Names, places and states are read from the view and model at each call,
 * and actions go back through the view.
 */
#include "components/lists/keyed_list_accessible.h"

#include "components/lists/keyed_list_model_base.h"
#include "components/lists/keyed_list_view.h"

#include <QPointer>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

// Row rectangles count from the viewport's corner, while accessibility wants screen coordinates.
// Only the corner is mapped; the size stays.
QRect onScreen(const KeyedListView *view, const QRect &inViewport)
{
    return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// One button painted in a row.
class RowButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowButtonAccessible(KeyedListView *view, const QModelIndex &row, int button)
        : m_view(view)
        , m_row(row)
        , m_button(button)
    {
    }

    // A button can become invalid while its row lives on, when the row's layout no longer has a
    // button at this position.
    bool isValid() const override { return m_view && m_row.isValid() && area().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Going through the list's child() gives the node already registered for the row instead
        // of a second one.
        QAccessibleInterface *list = m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
        return list && m_row.isValid() ? list->child(m_row.row()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const std::optional<HitArea> shown = area();
        return t == QAccessible::Name && shown ? shown->name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const std::optional<HitArea> shown = area();
        if (!shown)
            return {};
        // Hit areas count from the row's own corner: a button at (200, 10) in a row shown at (0,
        // 120) lies at (200, 130) in the viewport, which is then mapped to the screen.
        return onScreen(m_view, shown->rect.translated(m_view->visualRect(m_row).topLeft()));
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // Keyboard focus stays with the list widget; a button has it only in the sense that the
        // view marks it within the current row.
        s.focused
            = m_view && m_view->hasFocus() && m_view->currentIndex() == m_row && m_view->focusedButton() == m_button;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // A reader may act on a node it met earlier, so the row and button are checked again
        // first.
        if (action == pressAction() && isValid())
            m_view->pressRowButton(m_row, m_button);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Lays the row out again through the view on each call, so name and place follow the row as it
    // is now. Gives nothing once the view, the row or the button at this position is gone.
    std::optional<HitArea> area() const
    {
        if (!m_view || !m_row.isValid())
            return std::nullopt;
        const std::vector<HitArea> buttons = m_view->rowButtons(m_row);
        if (m_button < 0 || m_button >= int(buttons.size()))
            return std::nullopt;
        return buttons.at(std::size_t(m_button));
    }

    QPointer<KeyedListView> m_view;
    // Follows the row when others are inserted or moved around it, and turns invalid when the row
    // is removed or the model reset.
    QPersistentModelIndex m_row;
    int m_button;
};

// One row: its accessible text, its place, whether it is current; its buttons as children.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(KeyedListView *view, const QModelIndex &row)
        : m_view(view)
        , m_row(row)
    {
    }
    // The row owns its button nodes. They have no QObject whose end would release them, so they
    // must be deleted here by id.
    ~RowAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return m_view && m_row.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    int childCount() const override { return isValid() ? int(m_view->rowButtons(m_row).size()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills every position up to the one asked for, so that entry i is button i: asking first
        // for child 2 makes nodes 0, 1 and 2.
        while (int(m_buttons.size()) <= index) {
            auto *button = new RowButtonAccessible(m_view, m_row, int(m_buttons.size()));
            m_buttons.push_back(QAccessible::registerAccessibleInterface(button));
        }
        return QAccessible::accessibleInterface(m_buttons.at(std::size_t(index)));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            if (QAccessible::accessibleInterface(m_buttons.at(i)) == child)
                return int(i) < childCount() ? int(i) : -1;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *button = child(i);
            if (button && button->rect().contains(x, y))
                return button;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // A focused button below 0 means that the row itself has the keyboard, so no child is
        // named.
        if (!isValid() || !m_view->hasFocus() || m_view->currentIndex() != m_row || m_view->focusedButton() < 0)
            return nullptr;
        return child(m_view->focusedButton());
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const QVariant spoken = m_row.data(Qt::AccessibleTextRole);
        // The display text serves only when the model has no accessible text at all; an empty
        // accessible string is kept as it is.
        return spoken.isValid() ? spoken.toString() : m_row.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return isValid() ? onScreen(m_view, m_view->visualRect(m_row)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_row);
        // Excludes a focused button, so that a row and its button never both claim the focus.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == m_row && m_view->focusedButton() < 0;
        // A row of a list that is hidden (a page left behind) or scrolled away is not showing.
        if (!m_view->isVisible() || !m_view->viewport()->rect().intersects(m_view->visualRect(m_row))) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        if (action == pressAction()) {
            m_view->activateRow(m_row);
        } else if (action == setFocusAction()) {
            // The row is made current before the list takes the focus, so the focus arrives on
            // this row and not on the one that was current before.
            m_view->setCurrentIndex(m_row);
            m_view->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<KeyedListView> m_view;
    QPersistentModelIndex m_row;
    // Mutable because the const child() fills it as buttons are asked for. Position in the vector
    // is the button's index.
    mutable std::vector<QAccessible::Id> m_buttons;
};

} // namespace

KeyedListAccessible::KeyedListAccessible(KeyedListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
    // Rows that left the list take their nodes with them.
    if (QAbstractItemModel *model = view->model()) {
        // Qt invalidates the persistent indexes of lost rows before it sends either signal, so
        // isValid() already tells gone nodes from kept ones.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [this] { forgetGoneRows(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { forgetGoneRows(); });
    }
}

KeyedListAccessible::~KeyedListAccessible()
{
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

KeyedListView *KeyedListAccessible::view() const
{
    // The cast holds because the constructor takes nothing but a KeyedListView.
    return static_cast<KeyedListView *>(widget());
}

// Counts the model's rows, in view or not, in place of the child widgets that QAccessibleWidget
// would count, such as the viewport.
int KeyedListAccessible::childCount() const
{
    const QAbstractItemModel *model = view()->model();
    return model ? model->rowCount(view()->rootIndex()) : 0;
}

// Finds the node by the row's key, not its position: a row that moves from 2 to 5 keeps its node,
// and a reader keeps its place. An index out of range gives null.
QAccessibleInterface *KeyedListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const QModelIndex row = view()->model()->index(index, 0, view()->rootIndex());
    const QString key = row.data(KeyedListModelBase::KeyRole).toString();
    const auto kept = m_rows.constFind(key);
    if (kept != m_rows.cend()) {
        QAccessibleInterface *known = QAccessible::accessibleInterface(*kept);
        if (known && known->isValid())
            return known;
        // The key is back but its old node belongs to a row that was removed. That node is
        // released before its id is overwritten below, or nothing would hold the id any more.
        QAccessible::deleteAccessibleInterface(*kept);
    }
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(new RowAccessible(view(), row));
    m_rows.insert(key, id);
    return QAccessible::accessibleInterface(id);
}

// Searches the kept nodes by pointer, then asks the model where that key stands now, since the
// position at which the node was made may be out of date. Gives -1 for a node that is not one of
// this list's rows.
int KeyedListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child) {
            const auto *keyed = qobject_cast<const KeyedListModelBase *>(view()->model());
            return keyed ? keyed->rowOf(it.key()) : -1;
        }
    }
    return -1;
}

QAccessibleInterface *KeyedListAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, so it is mapped to the viewport first. A point on no
    // row gives null.
    const QModelIndex row = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return row.isValid() ? child(row.row()) : nullptr;
}

QAccessibleInterface *KeyedListAccessible::focusChild() const
{
    if (!view()->hasFocus() || !view()->currentIndex().isValid())
        return nullptr;
    // Stops at the row even when one of its buttons has the keyboard; the row's own focusChild()
    // leads on to the button.
    return child(view()->currentIndex().row());
}

// Drops the nodes whose row is gone, and each row node deletes its buttons with it. The iterator
// steps on only past kept entries, because erase() already gives the next one.
void KeyedListAccessible::forgetGoneRows()
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        QAccessibleInterface *row = QAccessible::accessibleInterface(it.value());
        if (row && row->isValid()) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_rows.erase(it);
    }
}
