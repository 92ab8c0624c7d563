#pragma once

#include "database/sql_value.h"

#include <QAbstractTableModel>
#include <QStringList>

// One page of a table of the local store, as stored, for the developer page:
// one column per table column, read only. Each new page resets the model.
class DevTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DevTableModel(QObject *parent = nullptr);

    // firstRow: the number of the page's first row in the table, from 0.
    void setPage(const QStringList &columns, const QList<SqlRow> &rows, qint64 firstRow);
    void clear();
    const QStringList &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_columns;
    QList<QList<SqlValue>> m_rows;
    qint64 m_firstRow = 0;
};
