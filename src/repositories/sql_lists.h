#pragma once

#include "database/sql_value.h"

#include <QList>
#include <QString>
#include <QStringList>

// "(?, ?, ?)" for an IN clause of n values, and the values themselves.
namespace sqllist {

inline QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
}

inline QList<SqlValue> values(const QStringList &texts)
{
    QList<SqlValue> result;
    result.reserve(texts.size());
    for (const QString &text : texts)
        result << SqlValue(text);
    return result;
}

} // namespace sqllist
