#pragma once

#include <QJsonObject>
#include <QModelIndex>
#include <QString>

#include <optional>

class QAbstractItemView;

// The automation hook's view of item views: their rows as a screen reader reads them (the
// accessible text, else the displayed text), and a row found by that text or by its index.
namespace automation {

// The text a screen reader says for a row (its first column).
QString rowText(const QModelIndex &index);

// {"rows": [{"index", "text", "selected", "current"}], "total"}: top-level rows from "first"
// (default 0), at most "count" (default and ceiling 500). Empty with an error when malformed.
std::optional<QJsonObject> listRows(const QAbstractItemView *view, const QJsonObject &request, QString *error);

// A top-level row by "row": its index (a whole number) or its text (the first row with exactly
// that text). Invalid with an error when none matches or the value is neither.
QModelIndex findRow(const QAbstractItemView *view, const QJsonValue &row, QString *error);

} // namespace automation
