#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class FormField;

// A form: its inputs register under their names; it validates them all,
// resets them and gives their values by name and in registration order.
// It starts without initial values.
class AppForm : public QObject
{
    Q_OBJECT

public:
    explicit AppForm(QObject *parent = nullptr);

    void add(FormField *field);
    FormField *field(const QString &name) const;

    // Kept for the forms' step order; values are read live from the inputs.
    void save() {}
    // Validates every input (each shows its message); true when all pass.
    bool validate();
    void reset();

    QVariantMap values() const;
    QVariantList orderedValues() const;
    QString text(const QString &name) const;

private:
    QList<FormField *> m_fields;
};
