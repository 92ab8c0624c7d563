/*
 * Wraps a text input and shows one of three pages in its suffix: a spinner, a clear button or
 * nothing. Text changes and setLoading both lead to updateSuffix, which chooses the page from
 * m_loading and the text. Pressing the clear button only emits clearRequested; the owner has to
 * empty the text, and that change then brings the empty page back.
 */
#include "components/forms/search_form.h"

#include "components/animation/spinner.h"
#include "components/buttons/icon_button.h"
#include "components/forms/app_form.h"
#include "components/forms/form_text_input.h"
#include "components/style/app_style.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The stack is as large as its shown page, so an empty suffix takes no room.
class SuffixStack : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;
    // QStackedWidget's own hint covers its largest page, which would reserve the spinner's room at
    // all times. The check covers a stack that has no page yet.
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
};

} // namespace

SearchForm::SearchForm(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_form(new AppForm(this))
    , m_input(new FormTextInput(QStringLiteral("search_input"), m_form, this))
    , m_suffix(new SuffixStack)
    , m_spinner(new Spinner(nullptr, style::size::smallSpinner, 2))
    , m_clear(new IconButton(AppIcon::cancel))
    , m_none(new QWidget)
{
    setObjectName(QStringLiteral("search_form"));
    m_input->setLabel(label);
    m_input->setPrefixIcon(AppIcon::search);
    m_input->setContentPadding(QMargins(16, 14, 16, 14));
    m_spinner->setColour(style::withOpacity(style::colour::white, 0.54));
    m_spinner->setFixedSize(style::size::smallSpinner + 24, style::size::smallSpinner + 24);
    m_clear->setObjectName(QStringLiteral("search_clear"));
    m_clear->setIconSize(18);
    m_clear->setColour(style::withOpacity(style::colour::white, 0.54));
    m_clear->setDescription(label);
    // A stack with pages shows one of them, so showing nothing takes a page of its own. The stack
    // becomes the parent of all three as they are added.
    m_none->setFixedSize(0, 0);
    m_suffix->addWidget(m_none);
    m_suffix->addWidget(m_spinner);
    m_suffix->addWidget(m_clear);
    m_input->setSuffix(m_suffix);
    connect(m_clear, &QAbstractButton::clicked, this, &SearchForm::clearRequested);
    connect(m_input, &FormTextInput::changed, this, [this](const QString &text) { emit changed(text); });
    // Listens to the line edit's textChanged, which is also emitted when code sets the text, so
    // the suffix follows both typing and programmatic changes.
    connect(m_input->lineEdit(), &QLineEdit::textChanged, this, [this] { updateSuffix(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_input);
    updateSuffix();
}

void SearchForm::setLabel(const QString &label)
{
    m_input->setLabel(label);
    m_clear->setDescription(label);
}

void SearchForm::setLoading(bool loading)
{
    m_loading = loading;
    updateSuffix();
}

QString SearchForm::text() const
{
    return m_input->text();
}

void SearchForm::setText(const QString &text)
{
    m_input->setText(text);
}

// Only enables or disables the button; whether it is visible stays with updateSuffix.
void SearchForm::setClearable(bool clearable)
{
    m_clear->setEnabled(clearable);
}

bool SearchForm::clearable() const
{
    return m_clear->isEnabled();
}

bool SearchForm::showsSpinner() const
{
    return m_suffix->currentWidget() == m_spinner;
}

bool SearchForm::showsClearButton() const
{
    return m_suffix->currentWidget() == m_clear;
}

void SearchForm::updateSuffix()
{
    // Loading wins over text: with "abc" typed the spinner replaces the clear button, which
    // returns once loading ends.
    if (m_loading)
        m_suffix->setCurrentWidget(m_spinner);
    else if (!m_input->text().isEmpty())
        m_suffix->setCurrentWidget(m_clear);
    else
        m_suffix->setCurrentWidget(m_none);
    // The stack's size hint depends on the current page, so this has to come after the switch.
    m_suffix->updateGeometry();
    // The input places its suffix by its size hint; ask it to lay out again.
    m_input->setSuffix(m_suffix);
}
