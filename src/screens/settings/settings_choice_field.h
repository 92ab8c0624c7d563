#pragma once

#include "components/forms/form_field.h"
#include "components/style/app_icons.h"

#include <QComboBox>

#include <optional>

class AppForm;

// A labelled drop-down registered in a form under its name, for the settings
// forms. Stands in until the shared drop-down form field is merged; its value
// is the chosen item's data.
class SettingsChoiceField : public QComboBox, public FormField
{
    Q_OBJECT

public:
    SettingsChoiceField(const QString &name, AppForm *form, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setPrefixIcon(AppIcon icon);
    // Adds or, when the value exists, renames an item.
    void setChoice(const QVariant &value, const QString &text, std::optional<AppIcon> icon = std::nullopt);
    void setInitialValue(const QVariant &value);
    void setValue(const QVariant &value);

    // FormField
    QString fieldName() const override { return m_name; }
    QVariant fieldValue() const override { return currentData(); }
    bool validateField() override { return currentIndex() >= 0; }
    void resetField() override { setValue(m_initial); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_label;
    std::optional<AppIcon> m_prefix;
    QVariant m_initial;
};
