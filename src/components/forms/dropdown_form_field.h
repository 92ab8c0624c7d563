#pragma once

#include "components/forms/dropdown_item.h"
#include "components/forms/form_field.h"
#include "components/forms/outlined_field_base.h"
#include "components/forms/validators.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <optional>

class AppForm;
class DropdownMenu;
class QVariantAnimation;

// A form drop-down in the look of the text inputs: outlined, a floating
// label, an optional prefix icon, the state borders and its rule's message.
// It registers in its form under its name; its value is the chosen item's
// value (none until something is chosen). Click, Space, Enter or Alt+Down
// opens the list; Up and Down change the choice without opening it.
class DropdownFormField : public OutlinedFieldBase, public FormField
{
    Q_OBJECT

public:
    DropdownFormField(const QString &name, AppForm *form = nullptr, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setPrefixIcon(std::optional<AppIcon> icon);
    // New items keep the choice when its value is still among them (so a
    // language change only renames them).
    void setItems(const QList<DropdownItem> &items);
    const QList<DropdownItem> &items() const { return m_items; }
    // The value a reset returns to; also chosen now.
    void setInitialValue(const QVariant &value);
    void setValidator(validation::ChoiceRule rule);

    QVariant value() const;
    // Chooses the item of that value (none when no item has it).
    void setValue(const QVariant &value);
    int currentIndex() const { return m_current; }
    QString currentText() const;

    void openMenu();
    bool menuOpen() const;
    DropdownMenu *menu() const { return m_menu; }
    // The border in each state; the forms' standard one unless set (the decoration must outlive
    // the field: one of the style's constants).
    void setDecoration(const style::FieldDecoration *decoration);

    // FormField
    QString fieldName() const override { return m_name; }
    QVariant fieldValue() const override { return value(); }
    bool validateField() override;
    void resetField() override;

    QSize sizeHint() const override;

signals:
    // The user chose another item.
    void changed(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(int index);
    void animateTo(bool labelFloats, qreal arrowTurn);
    int indexOf(const QVariant &value) const;
    QRectF boxRect() const;

    QString m_name;
    QString m_label;
    QList<DropdownItem> m_items;
    QVariant m_initialValue;
    int m_current = -1;
    std::optional<AppIcon> m_prefix;
    validation::ChoiceRule m_rule;
    qreal m_arrowTurn = 0; // 0 pointing down, 1 turned up while the list is open
    DropdownMenu *m_menu;
    const style::FieldDecoration *m_decoration = &style::formFieldDecoration;
    QVariantAnimation *m_arrowAnimation;
};
