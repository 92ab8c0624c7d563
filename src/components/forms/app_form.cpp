/*
 * Runs validation, reset and reading over a list of fields it does not own, in the order they were
 * added.
 */
#include "components/forms/app_form.h"

#include "components/forms/form_field.h"

AppForm::AppForm(QObject *parent)
    : QObject(parent)
{
}

void AppForm::add(FormField *field)
{
    // Null and repeated pointers are dropped, but two different fields may share a name.
    if (field && !m_fields.contains(field))
        m_fields.append(field);
}

FormField *AppForm::field(const QString &name) const
{
    for (FormField *field : m_fields) {
        if (field->fieldName() == name)
            return field;
    }
    return nullptr;
}

bool AppForm::validate()
{
    bool valid = true;
    // validateField() stands left of &&, so it still runs for later fields after one has failed.
    for (FormField *field : m_fields)
        valid = field->validateField() && valid;
    return valid;
}

void AppForm::reset()
{
    for (FormField *field : m_fields)
        field->resetField();
}

QVariantMap AppForm::values() const
{
    QVariantMap values;
    // For a shared name the last field's value wins here, while field() finds the first.
    for (FormField *field : m_fields)
        values.insert(field->fieldName(), field->fieldValue());
    return values;
}

QVariantList AppForm::orderedValues() const
{
    QVariantList values;
    for (FormField *field : m_fields)
        values.append(field->fieldValue());
    return values;
}

QString AppForm::text(const QString &name) const
{
    const FormField *found = field(name);
    return found ? found->fieldValue().toString() : QString();
}
