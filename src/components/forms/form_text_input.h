#pragma once

#include "components/forms/form_field.h"
#include "components/forms/outlined_field_base.h"
#include "components/forms/validators.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppForm;
class IconButton;
class QLineEdit;

// An outlined, single-line text input with a floating label, an optional
// prefix icon, the state borders of the style tokens and its rule's message
// under it. It registers in its form under its name. A password input hides
// its text until the eye button is pressed.
class FormTextInput : public OutlinedFieldBase, public FormField
{
    Q_OBJECT

public:
    enum class KeyboardType { text, emailAddress, multiline };
    enum class AutovalidateMode { onUserInteraction, onUnfocus };
    enum class InputAction { next, done };

    FormTextInput(const QString &name, AppForm *form, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setPrefixIcon(std::optional<AppIcon> icon);
    void setPassword(bool isPassword);
    bool isPassword() const { return m_isPassword; }
    bool obscured() const { return m_obscured; }
    void setValidator(validation::Rule rule);
    void setAutovalidateMode(AutovalidateMode mode) { m_autovalidate = mode; }
    void setInputAction(InputAction action) { m_action = action; }
    void setKeyboardType(KeyboardType type);
    void setContentPadding(std::optional<QMargins> padding);
    // The trailing element of an input that is no password input (not owned
    // before the call; reparented to the input).
    void setSuffix(QWidget *suffix);
    void setInitialValue(const QString &value);
    // Turns each typed text into the input's value (and text), e.g. removing spaces.
    void setValueTransform(std::function<QString(const QString &)> transform);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

    // FormField
    QString fieldName() const override { return m_name; }
    QVariant fieldValue() const override { return text(); }
    bool validateField() override;
    void resetField() override;

    QSize sizeHint() const override;

signals:
    void changed(const QString &text);
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void onEdited(const QString &text);
    void onReturn();
    void setError(std::optional<QString> error);
    void updateLabelPosition(bool animated);
    void updateEditColours();
    void toggleObscured();
    void describeEye();
    void layoutChildren();
    bool labelFloats() const;
    QRectF fieldRect() const;
    int leftInset() const;
    int rightInset() const;

    QString m_name;
    QString m_label;
    QString m_initialValue;
    QLineEdit *m_edit;
    IconButton *m_eye = nullptr;
    QPointer<QWidget> m_suffix;
    std::optional<AppIcon> m_prefix;
    std::optional<QMargins> m_padding;
    validation::Rule m_rule;
    std::function<QString(const QString &)> m_transform;
    AutovalidateMode m_autovalidate = AutovalidateMode::onUserInteraction;
    InputAction m_action = InputAction::next;
    bool m_isPassword = false;
    bool m_obscured = true;
    bool m_interacted = false;
};
