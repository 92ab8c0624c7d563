/*
 * Reads the rows of an item view through its model, either as a JSON listing or to resolve one
 * requested row to its model index. Both work in column 0 beneath the view's root index and take a
 * row's text from rowText, so an index or text from the listing can be handed back to the search.
 * A view without a model counts as having no rows. The caller's error string is written only on
 * failure.
 */
#include "testing/automation/automation_rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QJsonArray>

namespace automation {

namespace {

constexpr int maxRows = 500;

// Whole and small enough to be a row number (larger ones are no row of any view).
bool wholeNumber(const QJsonValue &value)
{
    // The size is tested before the cast because converting a double beyond the range of qint64 is
    // undefined. 3.0 passes; 2.5 is cut to 2 by the cast, differs and fails.
    const double number = value.toDouble();
    return value.isDouble() && qAbs(number) < 1e15 && number == double(qint64(number));
}

} // namespace

QString rowText(const QModelIndex &index)
{
    const QString accessible = index.data(Qt::AccessibleTextRole).toString();
    return accessible.isEmpty() ? index.data(Qt::DisplayRole).toString() : accessible;
}

std::optional<QJsonObject> listRows(const QAbstractItemView *view, const QJsonObject &request, QString *error)
{
    const QAbstractItemModel *model = view->model();
    const QJsonValue firstValue = request.value(QLatin1String("first"));
    const QJsonValue countValue = request.value(QLatin1String("count"));
    // Only an absent value takes its default: a null or a string is present and refused. A count
    // of 500 passes, 0 and 501 do not.
    if ((!firstValue.isUndefined() && (!wholeNumber(firstValue) || firstValue.toDouble() < 0))
        || (!countValue.isUndefined()
            && (!wholeNumber(countValue) || countValue.toDouble() < 1 || countValue.toDouble() > maxRows))) {
        *error = QStringLiteral("first must be a whole number from 0, count one from 1 to %1").arg(maxRows);
        return std::nullopt;
    }
    const QModelIndex root = view->rootIndex();
    const int total = model ? model->rowCount(root) : 0;
    const qint64 first = qint64(firstValue.toDouble(0));
    // With 12 rows, first 10 and count 5 the end is 12, so two rows are listed. A first of 20 is
    // no error: the loop does not run and the answer has no rows and a total of 12.
    const qint64 end = qMin<qint64>(total, first + qint64(countValue.toDouble(maxRows)));
    // The model's own named roles (a keyed list's key, what a row shows that its text does not
    // say), by name; the revision counter says nothing to a reader.
    QList<std::pair<int, QString>> named;
    if (model) {
        const QHash<int, QByteArray> names = model->roleNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.key() >= Qt::UserRole && it.value() != "revision")
                named.append({it.key(), QString::fromUtf8(it.value())});
        }
    }
    QJsonArray rows;
    for (qint64 row = first; row < end; ++row) {
        const QModelIndex index = model->index(int(row), 0, root);
        QJsonObject described{
            {QStringLiteral("index"), row},
            {QStringLiteral("text"), rowText(index)},
            {QStringLiteral("selected"), view->selectionModel() && view->selectionModel()->isSelected(index)},
            {QStringLiteral("current"), view->currentIndex() == index},
        };
        // The "roles" key is left out when the model names no roles of its own.
        if (!named.isEmpty()) {
            QJsonObject roles;
            for (const auto &[role, name] : named)
                roles.insert(name, QJsonValue::fromVariant(index.data(role)));
            described.insert(QStringLiteral("roles"), roles);
        }
        rows.append(described);
    }
    return QJsonObject{{QStringLiteral("rows"), rows}, {QStringLiteral("total"), total}};
}

QModelIndex findRow(const QAbstractItemView *view, const QJsonValue &row, QString *error)
{
    const QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    const int total = model ? model->rowCount(root) : 0;
    // Only a JSON number is taken as an index; the string "3" is sought as a row's text.
    if (wholeNumber(row)) {
        const double number = row.toDouble();
        // Compared as a double, since a whole number here may be far too large for the int it
        // becomes below.
        if (number < 0 || number >= total) {
            *error = QStringLiteral("row %1 is not there (%2 rows)").arg(qint64(number)).arg(total);
            return {};
        }
        return model->index(int(number), 0, root);
    }
    // Empty text is refused, as it would otherwise match the first row that has none.
    if (!row.isString() || row.toString().isEmpty()) {
        *error = QStringLiteral("row must be a row's index or its text");
        return {};
    }
    for (int n = 0; n < total; ++n) {
        const QModelIndex index = model->index(n, 0, root);
        if (rowText(index) == row.toString())
            return index;
    }
    *error = QStringLiteral("no row reads \"%1\"").arg(row.toString());
    return {};
}

} // namespace automation
