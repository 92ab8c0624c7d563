/*
 * Drives the developer page over a store file in a temporary directory and checks its paging, the
 * values it shows and its switching between tables. The store is opened and filled once with 120
 * users, and the tests share it, which works because none of them writes to it. Each test builds
 * its own page, and since a page loads in the background, it waits for loading() to turn false
 * before it reads the model. Row counts that must not depend on the page are read straight from
 * the database.
 */
#include "components/animation/entry_fade.h"
#include "components/buttons/icon_button.h"
#include "components/forms/dropdown_form_field.h"
#include "components/style/app_theme.h"
#include "components/text/plain_text.h"
#include "database/app_database.h"
#include "database/tables/user_table.h"
#include "screens/dev/dev_page.h"
#include "screens/dev/dev_table_model.h"
#include "support/await_task.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The id is padded to three digits so that sorting it as text gives the numeric order: 7 becomes
// u007 and 50 becomes u050. The expected ids in the paging test rest on this, which holds up to
// 999.
UserCompanion user(int i)
{
    UserCompanion companion;
    companion.id = QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0'));
    companion.name = QStringLiteral("Player %1").arg(i);
    companion.username = QStringLiteral("player%1").arg(i);
    companion.thumb = QString();
    companion.image = QString();
    companion.subscriptionStatus = SubscriptionStatus::free;
    return companion;
}

} // namespace

// The developer page over a real store file: the rows as stored, paged, and
// nothing written.
class TestDevPage : public QObject
{
    Q_OBJECT

private:
    // Declared before the database, so the directory is removed only after the database that uses
    // a file in it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;

    // Writes all rows in one job. The special name goes to row 7 only, so a count below 8 would
    // leave it out.
    void seed(int count, const QString &hostileName)
    {
        const QStringList tables{QStringLiteral("user")};
        auto job = [count, hostileName](StoreSession &session) {
            for (int i = 0; i < count; ++i) {
                UserCompanion row = user(i);
                if (i == 7)
                    row.name = hostileName;
                session.insertOrUpdate(row);
            }
        };
        testkit::awaitTask(m_db->write(tables, std::move(job)));
    }

    qint64 users()
    {
        auto job = [](StoreSession &session) { return session.countRows(UserTable()); };
        return testkit::awaitTask(m_db->read(std::move(job)));
    }

private slots:
    void initTestCase()
    {
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<AppDatabase>(DatabaseServer::start(m_dir.filePath(QStringLiteral("tervalin.sqlite"))));
        // The name holds a quote, a semicolon and a comment mark, so it comes back unchanged only
        // if it is handled as a value and never as part of a statement.
        seed(120, QStringLiteral("Robert'); DROP TABLE \"user\"; --"));
    }

    void cleanupTestCase() { m_db.reset(); }

    void pagesThroughATable()
    {
        DevPage page(*m_db);
        page.resize(1200, 800);
        page.show();
        QSignalSpy shown(&page, &DevPage::pageShown);
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.tableName(), QStringLiteral("user"));
        QCOMPARE(page.rowTotal(), qint64(120));
        // At 50 rows a page, 120 rows fill two pages and leave 20 for a third.
        QCOMPARE(page.pageCount(), 3);
        DevTableModel *model = page.model();
        QCOMPARE(model->rowCount(), DevPage::kPageSize);
        QCOMPARE(model->columns(), UserTable().columnNames());
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        // Looked up by name, so a change in the table's column order does not break the test.
        const int idColumn = int(model->columns().indexOf(QStringLiteral("id")));
        QCOMPARE(model->index(0, idColumn).data().toString(), QStringLiteral("u000"));
        QCOMPARE(page.findChild<PlainText *>(QStringLiteral("dev_page_number"))->text(), QStringLiteral("Page 1 of 3"));
        auto *previous = page.findChild<IconButton *>(QStringLiteral("dev_previous"));
        auto *next = page.findChild<IconButton *>(QStringLiteral("dev_next"));
        QVERIFY(!previous->isEnabled());

        QTest::mouseClick(next, Qt::LeftButton);
        // Relies on the click turning loading() on at once. Otherwise the wait would end
        // immediately and the checks below would read the old page.
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.page(), 1);
        // page() counts from 0 while row labels count from 1 across the whole table: page 1 starts
        // at 1 * 50 + 1 = 51. The ids start at u000, so that row is u050.
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("51"));
        QCOMPARE(model->index(0, idColumn).data().toString(), QStringLiteral("u050"));
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_VERIFY(!page.loading());
        QCOMPARE(model->rowCount(), 20);
        QVERIFY(!next->isEnabled());
        QVERIFY(previous->isEnabled());
        // Past the last page nothing is read.
        page.showPage(3);
        // Pages run from 0 to 2, so 3 is the first number out of range, and the page stays where
        // it was.
        QCOMPARE(page.page(), 2);
        QTest::mouseClick(previous, Qt::LeftButton);
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.page(), 1);
        // The opening page, two steps forward and one back make four.
        QVERIFY(shown.size() >= 4);
    }

    void valuesShowAsStoredAndNothingIsWritten()
    {
        DevPage page(*m_db);
        page.show();
        QTRY_VERIFY(!page.loading());
        DevTableModel *model = page.model();
        const int nameColumn = int(model->columns().indexOf(QStringLiteral("name")));
        // Row 7 of the first page is u007, the one seed() gave this name.
        QCOMPARE(model->index(7, nameColumn).data().toString(), QStringLiteral("Robert'); DROP TABLE \"user\"; --"));
        // Editing is ruled out twice, by the model's flags and by the view's triggers.
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        auto *view = page.findChild<QTableView *>(QStringLiteral("dev_table_view"));
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(users(), qint64(120));
    }

    void everyTableOpensAndAnEmptyOneSaysSo()
    {
        DevPage page(*m_db);
        page.show();
        QTRY_VERIFY(!page.loading());
        auto *tables = page.findChild<DropdownFormField *>(QStringLiteral("dev_table"));
        QCOMPARE(tables->items().size(), m_db->allTables().size());
        for (const SqlTable *table : m_db->allTables()) {
            page.showTable(table->tableName());
            QTRY_VERIFY(!page.loading());
            QCOMPARE(page.tableName(), table->tableName());
            // The dropdown has to follow a table chosen in code, not only one picked by the user.
            QCOMPARE(tables->value().toString(), table->tableName());
            QCOMPARE(page.model()->columns(), table->columnNames());
        }
        // Nothing seeds this table, so it stands for the empty case.
        page.showTable(QStringLiteral("game"));
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.rowTotal(), qint64(0));
        auto *note = page.findChild<PlainText *>(QStringLiteral("dev_note"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("This table has no rows."));
        // A name that is no table of the store reads nothing.
        page.showTable(QStringLiteral("sqlite_master"));
        // SQLite keeps its schema under that name in every database file, but it is not among the
        // store's own tables, so the page stays on the last valid one.
        QCOMPARE(page.tableName(), QStringLiteral("game"));
    }
};

QTEST_MAIN(TestDevPage)
#include "test_dev_page.moc"
