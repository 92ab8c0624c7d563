#pragma once

#include "screens/settings/settings_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class DropdownFormField;
class FormTextInput;
class ImageDropZone;
class ReportTipsPanel;
class SubmitButton;

// The bug report: its type, a description and one picture, which is required,
// with the tips beside it. A sent report closes the page; a failed one keeps
// everything the user entered so they can try again.
class BugReportForm : public QWidget
{
    Q_OBJECT

public:
    explicit BugReportForm(const SettingsPageContext &context, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    QString picture() const { return m_picture; }
    void submit();
    void choosePicture();

private:
    QCoro::Task<> submitBugReport();
    QCoro::Task<> pickPicture();
    void setBusy(bool busy);
    void retranslate();

    SettingsPageContext m_context;
    AppForm *m_form;
    DropdownFormField *m_type;
    FormTextInput *m_description;
    ImageDropZone *m_dropZone;
    SubmitButton *m_submit;
    ReportTipsPanel *m_tips;
    QString m_picture;
    bool m_busy = false;
    bool m_picking = false;
};
