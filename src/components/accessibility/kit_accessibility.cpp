/*
 * Gives screen readers nodes for the kit's widgets and for the application itself.
 * installKitAccessibility registers kitAccessible with Qt, which calls it with an object and a
 * class name when a node has to be made. The widget nodes read values and states from their widget
 * at each question and turn actions into calls on it. The mark functions leave dynamic properties
 * on a widget, which the factory and the text node read. The application's node lists open pop-ups
 * and their nodes name it as parent, so the tree agrees in both directions.
 */
#include "components/accessibility/kit_accessibility.h"

#include "components/feedback/modal_barrier.h"
#include "components/feedback/toast.h"
#include "components/forms/date_field.h"
#include "components/forms/dropdown_form_field.h"
#include "components/forms/dropdown_menu.h"
#include "components/lists/keyed_list_accessible.h"
#include "components/lists/keyed_list_view.h"
#include "components/navigation/side_nav_item.h"
#include "components/platforms/platform_chip.h"
#include "components/text/animated_title.h"
#include "components/text/plain_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {

// Dynamic property names: the mark functions write them, kitAccessible and TextAccessible read
// them.
constexpr auto kHeadingProperty = "tervalinHeading";
constexpr auto kPopupRoleProperty = "tervalinPopupRole";

// The windows a screen reader meets under the application: Qt's own list, which leaves out
// every pop-up, with the pop-ups that are open.
QObjectList topLevelObjects()
{
    QObjectList list;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // A closed pop-up can keep its window, so a pop-up counts only while visible; other
        // windows are listed even when hidden.
        if (window->type() == Qt::Desktop || (window->type() == Qt::Popup && !window->isVisible()))
            continue;
        // A window whose accessible root is missing or has no object is left out, because children
        // are looked up again by object.
        if (QAccessibleInterface *root = window->accessibleRoot()) {
            if (root->object())
                list.append(root->object());
        }
    }
    return list;
}

// The application's node: its windows, pop-ups included, as children.
class AppAccessible : public QAccessibleInterface
{
public:
    bool isValid() const override { return QCoreApplication::instance() != nullptr; }
    QObject *object() const override { return QCoreApplication::instance(); }
    QWindow *window() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        // The list is built afresh for each question, so an index holds only until a window or
        // pop-up comes or goes. An index outside the list gives null.
        const QObjectList windows = topLevelObjects();
        return index >= 0 && index < windows.size() ? QAccessible::queryAccessibleInterface(windows.at(index))
                                                    : nullptr;
    }
    int childCount() const override { return int(topLevelObjects().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(topLevelObjects().indexOf(child->object())) : -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        if (QWindow *focused = QGuiApplication::focusWindow())
            return focused->accessibleRoot();
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return QGuiApplication::applicationName();
        case QAccessible::Description: return QGuiApplication::applicationFilePath();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }
};

// One of our pop-ups: a window of its own whose parent, to a screen reader, is the application
// that lists it (its owner widget does not).
class PopupAccessible : public QAccessibleWidget
{
public:
    PopupAccessible(QWidget *popup, QAccessible::Role role)
        : QAccessibleWidget(popup, role)
    {
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    }
};

// A drop-down: its value is the chosen item, its actions open the list.
class DropdownAccessible : public QAccessibleWidget
{
public:
    explicit DropdownAccessible(DropdownFormField *field)
        : QAccessibleWidget(field, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->currentText();
        // A box without a label (the duration) is named by its accessible name.
        if (t == QAccessible::Name)
            return field()->label().isEmpty() ? widget()->accessibleName() : field()->label();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = field()->menuOpen();
        s.collapsed = !field()->menuOpen();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        // Showing the menu and pressing do the same thing; a disabled field ignores both.
        if ((action == showMenuAction() || action == pressAction()) && field()->isEnabled())
            field()->openMenu();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    DropdownFormField *field() const { return static_cast<DropdownFormField *>(widget()); }
};

// One item of an open drop-down list.
class DropdownItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The row is an index into the menu's items, which are not widgets. With no object behind it,
    // this node can't come from the factory, so DropdownMenuAccessible::child registers it by
    // hand.
    DropdownItemAccessible(DropdownMenu *menu, int row)
        : m_menu(menu)
        , m_row(row)
    {
    }

    // Turns false when the menu is destroyed or its list becomes too short: the node of row 3 is
    // invalid once 3 items are left. The methods that read the item or its row check this first.
    bool isValid() const override { return m_menu && m_row < m_menu->items().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_menu->items().at(m_row).text : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // rowRect is in the menu's coordinates; only the corner is mapped to the screen, as the
        // size stays the same.
        const QRect row = m_menu->rowRect(m_row);
        return QRect(m_menu->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        // The highlighted row counts as the selected one. It is focused only while the menu has
        // the keyboard focus, since a painted item can't take it.
        s.selected = isValid() && m_menu->highlighted() == m_row;
        s.focused = s.selected && m_menu->hasFocus();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed: the action interface is the second base, so its address differs from
        // this, and a void pointer would lose the difference.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && isValid())
            m_menu->choose(m_row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<DropdownMenu> m_menu;
    int m_row;
};

// The open list of a drop-down: a pop-up under the application, its painted items as children.
class DropdownMenuAccessible : public PopupAccessible
{
public:
    explicit DropdownMenuAccessible(DropdownMenu *menu)
        : PopupAccessible(menu, QAccessible::List)
    {
    }
    // The registered item nodes have no object whose end would remove them from Qt's cache, so
    // they are deleted here by id.
    ~DropdownMenuAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(menu()->items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Nodes are made on demand and in row order, so a position in m_items is also the row: a
        // first child(2) registers rows 0, 1 and 2, and a later child(0) returns the one already
        // made. After the list shrinks, the extra nodes stay registered but the check above no
        // longer hands them out.
        while (m_items.size() <= index)
            m_items << QAccessible::registerAccessibleInterface(
                new DropdownItemAccessible(menu(), int(m_items.size())));
        return QAccessible::accessibleInterface(m_items.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only nodes already made can match; the second bound leaves out those of rows the list no
        // longer has.
        for (qsizetype i = 0; i < m_items.size() && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(m_items.at(i)) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        // A negative row means no highlight and gives null; a row past the end is refused by
        // child().
        return menu()->hasFocus() && menu()->highlighted() >= 0 ? child(menu()->highlighted()) : nullptr;
    }

private:
    DropdownMenu *menu() const { return static_cast<DropdownMenu *>(widget()); }

    // Ids of the item nodes, in row order; mutable because the const child() adds to it.
    mutable QList<QAccessible::Id> m_items;
};

// A date field: a box whose value is the chosen date, and whose action opens the picker.
class DateFieldAccessible : public QAccessibleWidget
{
public:
    explicit DateFieldAccessible(DateField *field)
        : QAccessibleWidget(field, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = field()->pickerOpen();
        s.collapsed = !field()->pickerOpen();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            field()->openPicker();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    DateField *field() const { return static_cast<DateField *>(widget()); }
};

// A text, or a heading once marked as one: the interface can be made before the mark (a text's
// first change already announces it), so the role is read at each question.
class TextAccessible : public QAccessibleWidget
{
public:
    explicit TextAccessible(QWidget *text)
        : QAccessibleWidget(text, QAccessible::StaticText)
    {
    }

    QAccessible::Role role() const override
    {
        // An unmarked text has no such property; the invalid variant converts to false, which
        // gives the plain text role.
        return widget()->property(kHeadingProperty).toBool() ? QAccessible::Heading : QAccessible::StaticText;
    }
};

// A kit control that a press clicks, named by its accessible name.
template<typename Control>
class ClickableAccessible : public QAccessibleWidget
{
public:
    ClickableAccessible(Control *control, QAccessible::Role role)
        : QAccessibleWidget(control, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    Control *control() const { return static_cast<Control *>(widget()); }

    // Shared by the subclasses' doAction: they pass whether the action is one they offer, and a
    // disabled control ignores it either way.
    void clickWhen(bool asked)
    {
        if (asked && control()->isEnabled())
            control()->click();
    }
};

// A platform chip toggles one platform: a check box to a screen reader.
class ChipAccessible : public ClickableAccessible<PlatformChip>
{
public:
    explicit ChipAccessible(PlatformChip *chip)
        : ClickableAccessible(chip, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the stock flags, such as disabled and focused, so that only the check mark
        // has to be added.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->selected();
        return s;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }

    void doAction(const QString &action) override { clickWhen(action == toggleAction() || action == pressAction()); }
};

// An item of the side bar: a button to one page of the app, selected while that page is shown.
class SideNavAccessible : public ClickableAccessible<SideNavItem>
{
public:
    explicit SideNavAccessible(SideNavItem *item)
        : ClickableAccessible(item, QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = control()->active();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override { clickWhen(action == pressAction()); }
};

// The kit's classes, most derived first: the factory is asked for each class
// of an object's chain, from its own up.
QAccessibleInterface *kitAccessible(const QString &key, QObject *object)
{
    // An application subclass gets here too, once its class chain reaches QApplication.
    if (object && object == QCoreApplication::instance() && key == QLatin1String("QApplication"))
        return new AppAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const auto is = [&key](const QMetaObject &meta) { return key == QLatin1String(meta.className()); };
    // Tested before the pop-up property, so a drop-down list that is also marked as a pop-up keeps
    // the node that has its items as children.
    if (is(DropdownMenu::staticMetaObject))
        return new DropdownMenuAccessible(static_cast<DropdownMenu *>(widget));
    // Answered at the widget's own class name, the first one asked, so the marked role wins before
    // a base class further up the chain can give another.
    if (const QVariant popupRole = widget->property(kPopupRoleProperty);
        popupRole.isValid() && key == QLatin1String(widget->metaObject()->className()))
        return new PopupAccessible(widget, QAccessible::Role(popupRole.toInt()));
    if (is(DropdownFormField::staticMetaObject))
        return new DropdownAccessible(static_cast<DropdownFormField *>(widget));
    if (is(KeyedListView::staticMetaObject))
        return new KeyedListAccessible(static_cast<KeyedListView *>(widget));
    if (is(SideNavItem::staticMetaObject))
        return new SideNavAccessible(static_cast<SideNavItem *>(widget));
    if (is(DateField::staticMetaObject))
        return new DateFieldAccessible(static_cast<DateField *>(widget));
    if (is(PlatformChip::staticMetaObject))
        return new ChipAccessible(static_cast<PlatformChip *>(widget));
    // This class and the last two below need only a different role; the stock widget node does the
    // rest.
    if (is(AnimatedTitle::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Heading);
    if (is(PlainText::staticMetaObject))
        return new TextAccessible(widget);
    if (is(Toast::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    if (is(ModalBarrier::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    // Null passes this class name to the other factories; if none answers, Qt asks again with the
    // base class. A subclass of a kit widget can so still get that widget's node.
    return nullptr;
}

bool g_installed = false;

} // namespace

void installKitAccessibility()
{
    if (g_installed)
        return;
    g_installed = true;
    // Qt asks the factory installed last first, so this one answers ahead of those already there.
    QAccessible::installFactory(&kitAccessible);
    // The application's node may have been made before the factory was there: made again, it is ours.
    if (QCoreApplication::instance()) {
        QAccessibleInterface *app = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
        // Deleting by id takes the node out of Qt's cache, so the next query goes through the
        // factory. One that is already an AppAccessible stays.
        if (app && !dynamic_cast<AppAccessible *>(app))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
    }
}

void markAsPopup(QWidget *popup, int role)
{
    // Read when the node is made, and Qt then keeps that node, so a mark set later does not change
    // it. The role is stored as an int and cast back in kitAccessible.
    popup->setProperty(kPopupRoleProperty, role);
}

void markAsHeading(QWidget *text)
{
    // Only TextAccessible looks at this mark; on a widget with another kind of node it changes
    // nothing.
    text->setProperty(kHeadingProperty, true);
}

void announceAlert(QWidget *alert)
{
    // The event is handled before updateAccessibility returns, so an object on the stack is
    // enough.
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void announceDialog(QWidget *dialog)
{
    QAccessibleEvent event(dialog, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&event);
}
