/*
 * Lets a developer browse the stored tables one page at a time. Picking a table or an arrow ends
 * in showTable() or showPage(), which record the wanted table and page and start load(). That
 * coroutine reads the count and the rows through the database, then hands them to the model,
 * unless a newer read has started or the page is gone. showState() derives the labels, arrows and
 * note from the members, so it runs whenever one of them has changed.
 */
#include "screens/dev/dev_page.h"
#include "platform/alive_check.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/buttons/icon_button.h"
#include "components/forms/dropdown_form_field.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "database/app_database.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/dev/dev_table_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The total and the rows come from the same job, so both travel back in one result.
struct TablePage {
    qint64 total = 0;
    QList<SqlRow> rows;
};

// The five colours are numbered because some are used more than once: %3 draws the grid lines and
// the borders alike. Alpha is written as an integer from 0 to 255, not as a fraction.
QString viewStyleSheet()
{
    const auto css = [](const QColor &c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    using namespace style;
    return QStringLiteral("QTableView { background: %1; color: %2; gridline-color: %3; border: 1px solid %3;"
                          " border-radius: 12px; selection-background-color: %4; }"
                          "QHeaderView::section { background: %5; color: %2; border: none;"
                          " border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 6px 10px; }"
                          "QTableCornerButton::section { background: %5; border: none; }")
        .arg(css(withOpacity(colour::white, 0.03)), css(QColor::fromRgba(colour::white)),
             css(withOpacity(colour::white, 0.08)), css(withOpacity(colour::blue, 0.35)),
             css(QColor::fromRgba(scheme::surfaceContainer)));
}

} // namespace

DevPage::DevPage(AppDatabase &database, QWidget *parent)
    : QWidget(parent)
    , m_database(&database)
    , m_title(new PlainText)
    , m_subtitle(new PlainText)
    , m_tables(new DropdownFormField(QStringLiteral("dev_table")))
    , m_rows(new PlainText)
    , m_pageText(new PlainText)
    , m_previous(new IconButton(AppIcon::chevronLeft))
    , m_next(new IconButton(AppIcon::chevronRight))
    , m_note(new PlainText)
    , m_view(new QTableView)
    , m_model(new DevTableModel(this))
{
    setObjectName(QStringLiteral("DevPage"));
    m_title->setObjectName(QStringLiteral("dev_title"));
    m_title->setTextFont(style::bodyFont(style::fontSize::pageTitle, QFont::Bold));
    markAsHeading(m_title);
    m_subtitle->setTextFont(style::bodyFont(style::fontSize::body));
    m_subtitle->setColour(style::withOpacity(style::colour::white, 0.38));
    m_rows->setObjectName(QStringLiteral("dev_rows"));
    m_rows->setColour(style::withOpacity(style::colour::white, 0.54));
    m_rows->setWordWrap(false);
    m_pageText->setObjectName(QStringLiteral("dev_page_number"));
    m_pageText->setWordWrap(false);
    m_previous->setObjectName(QStringLiteral("dev_previous"));
    m_next->setObjectName(QStringLiteral("dev_next"));
    m_note->setObjectName(QStringLiteral("dev_note"));
    m_note->setColour(style::withOpacity(style::colour::white, 0.54));
    m_note->setAlignment(Qt::AlignCenter);

    QList<DropdownItem> items;
    // The table name serves as both value and label, so what changed() delivers can go straight to
    // showTable().
    for (const SqlTable *table : m_database->allTables())
        items << DropdownItem{table->tableName(), table->tableName(), std::nullopt};
    m_tables->setItems(items);
    m_tables->setPrefixIcon(AppIcon::notes);
    connect(m_tables, &DropdownFormField::changed, this,
            [this](const QVariant &value) { showTable(value.toString()); });
    // m_page is read at the click, not when connecting, and showPage() does the range check.
    connect(m_previous, &QAbstractButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { showPage(m_page + 1); });

    m_view->setObjectName(QStringLiteral("dev_table_view"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->horizontalHeader()->setDefaultSectionSize(160);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->verticalHeader()->setDefaultSectionSize(32);
    m_view->setStyleSheet(viewStyleSheet());

    auto *controls = new QHBoxLayout;
    controls->setSpacing(style::spacing::m);
    controls->addWidget(m_tables, 2);
    controls->addWidget(m_rows, 1);
    controls->addStretch(1);
    controls->addWidget(m_previous);
    controls->addWidget(m_pageText);
    controls->addWidget(m_next);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, style::spacing::s, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(style::spacing::s);
    column->addWidget(m_subtitle);
    column->addSpacing(style::spacing::xl);
    column->addLayout(controls);
    column->addSpacing(style::spacing::l);
    column->addWidget(m_note);
    column->addWidget(m_view, 1);

    // This also runs showState(), so it must come after the widgets are made. With no tables at
    // all the page stays as set here: page 1 of 1 with the empty note.
    retranslate();
    followLanguage(this, [this] { retranslate(); });
    if (!items.isEmpty()) {
        // The first read is started outright, so it does not depend on the drop-down announcing
        // its initial value.
        m_tables->setInitialValue(items.first().value);
        showTable(items.first().value.toString());
    }
}

QString DevPage::tableName() const
{
    return m_table ? m_table->tableName() : QString();
}

// Rounds up: 101 rows give (101 + 49) / 50 = 3 pages and 100 rows give 2. An empty table would
// give 0, which is raised to 1 so that the page text still reads 1 of 1.
int DevPage::pageCount() const
{
    return int(qMax<qint64>(1, (m_total + kPageSize - 1) / kPageSize));
}

// Goes back to the first page of the named table and reads it again even if it is already shown. A
// name that matches no table changes nothing.
void DevPage::showTable(const QString &name)
{
    for (const SqlTable *table : m_database->allTables()) {
        if (table->tableName() != name)
            continue;
        // Another table's rows and total are dropped at once, so they are not seen under the new
        // name while the read runs. The same table keeps its rows until the new ones arrive.
        if (m_table != table) {
            m_table = table;
            m_total = 0;
            m_model->clear();
        }
        // Set only when it differs, because changed() leads back into this method.
        if (m_tables->value().toString() != name)
            m_tables->setValue(name);
        m_page = 0;
        spawn(load(table, 0), QStringLiteral("DevPage"));
        return;
    }
}

void DevPage::showPage(int page)
{
    // The range comes from the last known total: with 120 rows pages 0 to 2 pass and 3 is ignored.
    if (!m_table || page < 0 || page >= pageCount())
        return;
    m_page = page;
    spawn(load(m_table, page), QStringLiteral("DevPage"));
}

QCoro::Task<> DevPage::load(const SqlTable *table, int page)
{
    // Each read takes the next number and compares it after the wait. If page 1 is asked for and
    // then page 2, the first answer finds a higher number and is dropped, whichever comes back
    // first.
    const quint64 generation = ++m_generation;
    m_loading = true;
    showState();
    // Widened before multiplying, so a high page number cannot overflow an int.
    const qint64 offset = qint64(page) * kPageSize;
    // The table objects live for the whole process: the job may hold one.
    auto job = [table, offset](StoreSession &session) {
        TablePage result;
        result.total = session.countRows(*table);
        result.rows = session.selectPage(*table, kPageSize, offset);
        return result;
    };
    const AliveCheck alive(this);
    std::exception_ptr failure;
    TablePage result;
    try {
        result = co_await m_database->read(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    // The alive check must come first, since m_generation may be read only while the page exists.
    // An outdated read leaves m_loading alone because the newer one still needs it, and its
    // failure is not logged.
    if (!alive || generation != m_generation)
        co_return;
    m_loading = false;
    m_failed = bool(failure);
    if (failure) {
        logFailure(QStringLiteral("DevPage: reading the table ") + table->tableName() + QStringLiteral(" failed: "),
                   failure);
        m_total = 0;
        m_model->clear();
    } else {
        m_total = result.total;
        m_model->setPage(table->columnNames(), result.rows, offset);
    }
    // The labels are brought up to date before the signal, so a listener finds the page in its
    // finished state.
    showState();
    emit pageShown();
}

void DevPage::showState()
{
    const TextCatalog &texts = appTexts();
    m_rows->setText(texts.dev().rows(QString::number(m_total)));
    m_pageText->setText(texts.dev().page(QString::number(m_page + 1), QString::number(pageCount())));
    // Both arrows are off during a read. With 120 rows on page index 2 the text reads 3 of 3, and
    // next stays off because 2 + 1 is not below 3.
    m_previous->setEnabled(!m_loading && m_page > 0);
    m_next->setEnabled(!m_loading && m_page + 1 < pageCount());
    // A total of 0 during a read only means that the count is not known yet, so the empty note
    // waits for the read to end.
    const bool empty = !m_loading && !m_failed && m_total == 0;
    m_note->setText(m_failed ? texts.dev().error() : empty ? texts.dev().empty() : QString());
    m_note->setVisible(m_failed || empty);
}

void DevPage::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_title->setText(texts.dev().title());
    m_subtitle->setText(texts.dev().subtitle());
    m_tables->setLabel(texts.dev().title());
    m_previous->setDescription(texts.dev().previous());
    m_next->setDescription(texts.dev().next());
    showState();
}
