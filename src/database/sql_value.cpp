/*
 * Renders values as text and finds a row's values by position in a name list that rows can share.
 */
#include "database/sql_value.h"

QString SqlValue::toString() const
{
    switch (type()) {
    case Type::null: return QStringLiteral("null");
    case Type::integer: return QString::number(integer());
    // 17 significant digits identify every double exactly: 0.1 reads 0.10000000000000001.
    case Type::real: return QString::number(real(), 'g', 17);
    case Type::text: return text();
    }
    return {};
}

SqlRow::SqlRow(std::shared_ptr<const QStringList> names, QList<SqlValue> values)
    : m_names(std::move(names))
    , m_values(std::move(values))
{
}

const QStringList &SqlRow::names() const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const QStringList none;
    return m_names ? *m_names : none;
}

bool SqlRow::contains(const QString &name) const
{
    return m_names && m_names->contains(name);
}

SqlValue SqlRow::value(const QString &name) const
{
    if (!m_names)
        return {};
    const qsizetype index = m_names->indexOf(name);
    // A position beyond the stored values also gives NULL.
    return index < 0 ? SqlValue() : m_values.value(index);
}
