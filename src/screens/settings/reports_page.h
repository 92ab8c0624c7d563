/*
 * Declares a page that owns its form through the widget tree and exposes it by plain pointer,
 * while the header's wording stays a private matter.
 */
#pragma once

#include "screens/settings/settings_context.h"
#include "screens/settings/settings_scroll_page.h"

class BugReportForm;
class SettingsHeader;

// "/settings/reports": the feedback header and the bug report form.
class ReportsPage : public SettingsScrollPage
{
    Q_OBJECT

public:
    explicit ReportsPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    BugReportForm *form() const { return m_form; }

private:
    void retranslate();

    SettingsHeader *m_header;
    BugReportForm *m_form;
};
