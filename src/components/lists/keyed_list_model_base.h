#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct ListDiff;

// What a keyed list model shares whatever its rows are: the rows' keys and revisions, and the
// application of a new list as row removals, moves, inserts and changes, so that a view keeps
// its scroll position, selection and hover while rows arrive. KeyedListModel<Row, Traits>
// (keyed_list_model.h) holds the rows themselves.
class KeyedListModelBase : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the row's key (QString)
        // A number that changes whenever the row's value does (quint64): painted layouts are
        // kept per key and revision.
        RevisionRole,
        FirstRowRole // the first role a row's traits may serve
    };

    explicit KeyedListModelBase(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString keyAt(int row) const { return m_keys.value(row); }
    quint64 revisionAt(int row) const { return m_revisions.value(row); }
    // The row of a key, or -1.
    int rowOf(const QString &key) const;

signals:
    // Around the steps of one new list that changes something, so that a view keeps its rows in
    // place once for the whole list rather than once per step.
    void rowsAboutToBeReplaced();
    void rowsReplaced();

protected:
    // The new list is the derived model's pending one (its keys in `keys`); false, with a logged
    // error and nothing changed, when a key stands twice.
    bool applyKeys(const QList<QString> &keys);

    // The derived model's storage, driven by applyKeys between the begin and end calls.
    virtual void removeStored(int first, int count) = 0;
    virtual void moveStored(int from, int to) = 0;
    virtual void reorderStored(const std::vector<int> &order) = 0;
    virtual void insertStored(int at, int source, int count) = 0;
    // When row `at` differs from row `source` of the new list, it takes that value and gives the
    // roles whose values changed besides the revision; nothing when they are equal.
    virtual std::optional<QList<int>> takeChanged(int at, int source) = 0;
    virtual QVariant rowData(int row, int role) const = 0;

private:
    void apply(const ListDiff &diff, const QList<QString> &keys);
    void takeChanges(int size);
    void startReplacing();

    QList<QString> m_keys;
    QList<quint64> m_revisions;
    quint64 m_nextRevision = 1;
    bool m_replacing = false;
};
