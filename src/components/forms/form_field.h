#pragma once

#include <QString>
#include <QVariant>

// What a form asks of each of its inputs.
class FormField
{
public:
    virtual ~FormField() = default;

    virtual QString fieldName() const = 0;
    virtual QVariant fieldValue() const = 0;
    // Runs the field's rule and shows its message; true when it passes.
    virtual bool validateField() = 0;
    // Back to the initial value, without a message.
    virtual void resetField() = 0;
};
