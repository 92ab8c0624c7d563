/*
 * Stacks the feedback header above the report form in a scrolling page. Only the header's texts
 * are set here, once at construction and again on each language change.
 */
#include "screens/settings/reports_page.h"

#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "screens/settings/bug_report_form.h"
#include "screens/settings/settings_header.h"

#include <QVBoxLayout>

// The base is constructed first and receives the new content widget, so content() can already
// serve as parent for the header and the form in the lines below.
ReportsPage::ReportsPage(const SettingsPageContext &context, QWidget *parent)
    : SettingsScrollPage(new QWidget, parent)
    , m_header(new SettingsHeader(AppIcon::feedbackOutline, style::colour::blue, content()))
    , m_form(new BugReportForm(context, content()))
{
    setObjectName(QStringLiteral("reports_page"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, style::spacing::s, 0, style::spacing::s);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addSpacing(36);
    layout->addWidget(m_form);
    layout->addSpacing(style::spacing::page);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void ReportsPage::retranslate()
{
    m_header->setTexts(appTexts().reports().feedback(), appTexts().reports().feedbackSubtitle());
}
