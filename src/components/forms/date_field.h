#pragma once

#include "components/forms/form_field.h"
#include "components/forms/outlined_field_base.h"
#include "components/forms/validators.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AppForm;
class DatePickerPopup;

// A form field for a day, or a day and a time, in the look of the text
// inputs (outlined, the hint as a floating label, a calendar icon, the rule's
// message under it). Nothing is typed into it: a click, Space, Enter or
// Alt+Down opens the date picker, whose choice becomes the value; Delete or
// Backspace empties it. Its form value is the text shown: "yyyy-MM-dd", or
// "yyyy-MM-dd HH:mm" with the time.
class DateField : public OutlinedFieldBase, public FormField
{
    Q_OBJECT

public:
    enum class Mode { date, dateTime };

    DateField(const QString &name, AppForm *form = nullptr, QWidget *parent = nullptr);

    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // The first and last moment the picker offers; an invalid one leaves that end open.
    void setRange(const QDateTime &first, const QDateTime &last);
    // Runs on the text (so the text rules apply: required, say).
    void setValidator(validation::Rule rule);
    // The value a reset returns to; also the value now.
    void setInitialValue(std::optional<QDateTime> value);

    std::optional<QDateTime> value() const { return m_value; }
    void setValue(std::optional<QDateTime> value);
    QString text() const;

    void openPicker();
    bool pickerOpen() const;
    DatePickerPopup *picker() const { return m_picker; }

    // FormField
    QString fieldName() const override { return m_name; }
    QVariant fieldValue() const override { return text(); }
    bool validateField() override;
    void resetField() override;

    QSize sizeHint() const override;

signals:
    // The user chose a moment or emptied the field; the new text.
    void changed(const QString &text);
    // The picker closed without a choice.
    void pickerDismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setByUser(std::optional<QDateTime> value);
    void updateLabel();
    QRectF boxRect() const;

    QString m_name;
    QString m_hint;
    Mode m_mode = Mode::date;
    std::optional<QDateTime> m_value;
    std::optional<QDateTime> m_initialValue;
    QDateTime m_first;
    QDateTime m_last;
    validation::Rule m_rule;
    DatePickerPopup *m_picker;
};
