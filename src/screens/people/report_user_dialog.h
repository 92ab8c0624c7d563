#pragma once

#include "components/feedback/modal_barrier.h"
#include "models/public_user.h"
#include "screens/people/people_context.h"

#include <qcoro/qcorotask.h>

#include <functional>

class AppForm;
class DropdownFormField;
class FormTextInput;
class IconButton;
class QLabel;
class SubmitButton;

// The report form of one user: its type, a description of at most 100 characters and one
// picture, all required, sent as a multipart form. A sent report closes the dialog and shows
// "Report created"; a refusal of the server, or no reply at all, closes it and shows the error
// dialog. The busy flag is the page's: the dialog reads and sets it through `busy`.
class ReportUserDialog : public ModalBarrier
{
    Q_OBJECT

public:
    struct Busy {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    ReportUserDialog(PublicUser user, PeopleContext people, Busy busy, QWidget *parent = nullptr);

    // Runs the submit (the button and Enter in the description do).
    void submit();
    // Picks the picture through the context's picker.
    void choosePicture();
    void setPicture(const QString &path);
    QString picture() const { return m_picture; }
    void refreshBusy();

    DropdownFormField *typeField() const { return m_type; }
    FormTextInput *descriptionField() const { return m_description; }
    FormTextInput *fileField() const { return m_file; }
    SubmitButton *submitButton() const { return m_submit; }
    void retranslate();

private:
    QCoro::Task<> send();
    QCoro::Task<> pick();

    PublicUser m_user;
    PeopleContext m_people;
    Busy m_busy;
    AppForm *m_form;
    QLabel *m_heading;
    DropdownFormField *m_type;
    FormTextInput *m_description;
    FormTextInput *m_file;
    IconButton *m_pickButton;
    QLabel *m_preview;
    SubmitButton *m_submit;
    QString m_picture;
    bool m_picking = false;
};
