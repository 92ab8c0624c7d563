#include "components/accessibility/kit_accessibility.h"

#include "components/feedback/modal_barrier.h"
#include "components/feedback/toast.h"
#include "components/forms/dropdown_form_field.h"
#include "components/platforms/platform_chip.h"
#include "components/text/animated_title.h"
#include "components/text/plain_text.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

constexpr auto kHeadingProperty = "tervalinHeading";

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
        if (t == QAccessible::Name)
            return field()->label();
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
        if ((action == showMenuAction() || action == pressAction()) && field()->isEnabled())
            field()->openMenu();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    DropdownFormField *field() const { return static_cast<DropdownFormField *>(widget()); }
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
        return widget()->property(kHeadingProperty).toBool() ? QAccessible::Heading : QAccessible::StaticText;
    }
};

// A platform chip toggles one platform: a check box to a screen reader.
class ChipAccessible : public QAccessibleWidget
{
public:
    explicit ChipAccessible(PlatformChip *chip)
        : QAccessibleWidget(chip, QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = chip()->selected();
        return s;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if ((action == toggleAction() || action == pressAction()) && chip()->isEnabled())
            chip()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PlatformChip *chip() const { return static_cast<PlatformChip *>(widget()); }
};

// The kit's classes, most derived first: the factory is asked for each class
// of an object's chain, from its own up.
QAccessibleInterface *kitAccessible(const QString &key, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const auto is = [&key](const QMetaObject &meta) { return key == QLatin1String(meta.className()); };
    if (is(DropdownFormField::staticMetaObject))
        return new DropdownAccessible(static_cast<DropdownFormField *>(widget));
    if (is(PlatformChip::staticMetaObject))
        return new ChipAccessible(static_cast<PlatformChip *>(widget));
    if (is(AnimatedTitle::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Heading);
    if (is(PlainText::staticMetaObject))
        return new TextAccessible(widget);
    if (is(Toast::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    if (is(ModalBarrier::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

bool g_installed = false;

} // namespace

void installKitAccessibility()
{
    if (g_installed)
        return;
    g_installed = true;
    QAccessible::installFactory(&kitAccessible);
}

void markAsHeading(QWidget *text)
{
    text->setProperty(kHeadingProperty, true);
}

void announceAlert(QWidget *alert)
{
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void announceDialog(QWidget *dialog)
{
    QAccessibleEvent event(dialog, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&event);
}
