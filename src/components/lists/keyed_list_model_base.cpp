/*
 * Brings the shown rows to a new list in steps that views can follow. applyKeys has the two key
 * lists compared, apply replays the difference, and takeChanges then compares the values row by
 * row. Keys and revisions here run parallel to the rows held by the derived model, so each
 * structural step changes all three before its closing signal. rowsAboutToBeReplaced goes out
 * once, ahead of the first Qt model signal, and rowsReplaced after the last; an equal list sends
 * neither.
 */
#include "components/lists/keyed_list_model_base.h"

#include "components/lists/list_diff.h"
#include "platform/app_log.h"

#include <algorithm>

KeyedListModelBase::KeyedListModelBase(QObject *parent)
    : QAbstractListModel(parent)
{
}

int KeyedListModelBase::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant KeyedListModelBase::data(const QModelIndex &index, int role) const
{
    // Turns away indexes of another model or out of range before the row is used to index the
    // lists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case KeyRole: return m_keys[index.row()];
    case RevisionRole: return m_revisions[index.row()];
    default: return rowData(index.row(), role);
    }
}

QHash<int, QByteArray> KeyedListModelBase::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(RevisionRole, "revision");
    return names;
}

int KeyedListModelBase::rowOf(const QString &key) const
{
    return int(m_keys.indexOf(key));
}

bool KeyedListModelBase::applyKeys(const QList<QString> &keys)
{
    QString duplicate;
    const std::optional<ListDiff> diff = diffKeys(m_keys, keys, &duplicate);
    if (!diff) {
        appLog().error(
            QStringLiteral("KeyedListModel: the new list holds the key \"%1\" more than once; it is not shown")
                .arg(duplicate.left(80)));
        return false;
    }
    m_replacing = false;
    apply(*diff, keys);
    // Must follow apply: only then does row i hold the i-th key of the new list, so that values
    // can be compared place by place.
    takeChanges(int(keys.size()));
    if (m_replacing)
        emit rowsReplaced();
    return true;
}

void KeyedListModelBase::startReplacing()
{
    if (m_replacing)
        return;
    m_replacing = true;
    emit rowsAboutToBeReplaced();
}

void KeyedListModelBase::apply(const ListDiff &diff, const QList<QString> &keys)
{
    if (!diff.edits.empty() || diff.reorder)
        startReplacing();
    // The keys follow each step, so that data() answers for the rows as they stand.
    bool reordered = !diff.reorder;
    // Runs at most once, after the removals, since the order refers to the rows that remain. It
    // starts out as done when the difference asks for no reorder.
    const auto reorder = [&] {
        if (reordered)
            return;
        reordered = true;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Read after the signal above, as its receivers may still create persistent indexes that
        // have to be moved too.
        const QModelIndexList before = persistentIndexList();
        std::vector<int> newRowOf(diff.order.size());
        QList<QString> keysNow;
        QList<quint64> revisionsNow;
        keysNow.reserve(m_keys.size());
        revisionsNow.reserve(m_keys.size());
        for (std::size_t i = 0; i < diff.order.size(); ++i) {
            // The order names the old row for each new place, and this is its inverse. With order
            // {2, 0, 1}, rows a b c become c a b and newRowOf is {1, 2, 0}, so an index on a goes
            // from row 0 to row 1.
            newRowOf[diff.order[i]] = int(i);
            keysNow.append(m_keys[diff.order[i]]);
            revisionsNow.append(m_revisions[diff.order[i]]);
        }
        m_keys = keysNow;
        m_revisions = revisionsNow;
        reorderStored(diff.order);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before)
            after.append(this->index(newRowOf[index.row()], index.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    };
    for (const ListEdit &edit : diff.edits) {
        if (edit.kind != ListEdit::remove)
            reorder();
        switch (edit.kind) {
        case ListEdit::remove:
            // Qt takes the last row inclusively: first 3 and count 2 remove rows 3 and 4.
            beginRemoveRows({}, edit.first, edit.first + edit.count - 1);
            m_keys.remove(edit.first, edit.count);
            m_revisions.remove(edit.first, edit.count);
            removeStored(edit.first, edit.count);
            endRemoveRows();
            break;
        case ListEdit::move: {
            // Qt names the row before which the moved one lands, in the rows before the move.
            const int destination = edit.to > edit.first ? edit.to + 1 : edit.to;
            // Moving row 1 to 3 gives destination 4, while moving row 3 to 1 gives 1.
            beginMoveRows({}, edit.first, edit.first, {}, destination);
            m_keys.move(edit.first, edit.to);
            m_revisions.move(edit.first, edit.to);
            moveStored(edit.first, edit.to);
            endMoveRows();
            break;
        }
        case ListEdit::insert:
            beginInsertRows({}, edit.first, edit.first + edit.count - 1);
            // Opens the whole gap with blanks and then fills it, so the rows after it shift once
            // per run and not once per row.
            m_keys.insert(edit.first, edit.count, QString());
            m_revisions.insert(edit.first, edit.count, 0);
            for (int i = 0; i < edit.count; ++i) {
                m_keys[edit.first + i] = keys[edit.source + i];
                m_revisions[edit.first + i] = m_nextRevision++;
            }
            insertStored(edit.first, edit.source, edit.count);
            endInsertRows();
            break;
        }
    }
    // Covers a difference of removals alone, or of no edits, where the loop never reached the
    // reorder.
    reorder();
}

// Rows kept under their key whose value changed: one dataChanged per run of them.
void KeyedListModelBase::takeChanges(int size)
{
    // Rows 2, 3 and 5 changed give two signals, 2 to 3 and 5 to 5, each with the roles that
    // changed anywhere in its run.
    int runFirst = -1;
    QList<int> runRoles;
    const auto flush = [&](int end) {
        if (runFirst < 0)
            return;
        // Also keeps the list from being empty when no other role changed, which Qt would read as
        // every role.
        runRoles.append(RevisionRole);
        emit dataChanged(index(runFirst), index(end - 1), runRoles);
        runFirst = -1;
        runRoles.clear();
    };
    for (int i = 0; i < size; ++i) {
        const std::optional<QList<int>> roles = takeChanged(i, i);
        if (!roles) {
            flush(i);
            continue;
        }
        startReplacing();
        m_revisions[i] = m_nextRevision++;
        if (runFirst < 0)
            runFirst = i;
        for (int role : *roles) {
            if (!runRoles.contains(role))
                runRoles.append(role);
        }
    }
    // Sends the run that reaches the last row, which no unchanged row has closed.
    flush(size);
}
