#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppDatabase;
class DevTableModel;
class DropdownFormField;
class IconButton;
class PlainText;
class QTableView;
class SqlTable;

// "/dev": the tables of the local store as stored, one page of rows at a
// time, read through the database thread. It changes nothing. The table is
// chosen in the drop-down; the arrows turn the pages.
class DevPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;

    explicit DevPage(AppDatabase &database, QWidget *parent = nullptr);

    QString tableName() const;
    int page() const { return m_page; }
    int pageCount() const;
    qint64 rowTotal() const { return m_total; }
    // True while a read is on its way.
    bool loading() const { return m_loading; }
    DevTableModel *model() const { return m_model; }

    void showTable(const QString &name);
    void showPage(int page);

signals:
    // A read came back (or failed) and is shown.
    void pageShown();

private:
    QCoro::Task<> load(const SqlTable *table, int page);
    void showState();
    void retranslate();

    AppDatabase *m_database;
    const SqlTable *m_table = nullptr;
    int m_page = 0;
    qint64 m_total = 0;
    bool m_loading = false;
    bool m_failed = false;
    // Only the latest read is shown when the user turns pages quickly.
    quint64 m_generation = 0;
    PlainText *m_title;
    PlainText *m_subtitle;
    DropdownFormField *m_tables;
    PlainText *m_rows;
    PlainText *m_pageText;
    IconButton *m_previous;
    IconButton *m_next;
    PlainText *m_note;
    QTableView *m_view;
    DevTableModel *m_model;
};
