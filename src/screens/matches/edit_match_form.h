#pragma once

#include "database/tables/match_table.h"
#include "screens/matches/match_details_parts.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppForm;
class DateField;
class FormTextInput;
class QLabel;
class SubmitButton;

// The owner's edit of title, date and description. Editable while the match waits; for a
// running match it shows the values with every field and Update disabled. Update sends the
// date as integer milliseconds, stores the answer (the page follows the store), closes the
// dialog and says "Match updated". A failure keeps the form open and filled, is logged and
// reported, and tells the user nothing.
class EditMatchForm : public QWidget
{
    Q_OBJECT

public:
    EditMatchForm(MatchDetailsParts parts, const MatchData &match, QWidget *parent = nullptr);

    void setEditable(bool editable);
    bool editable() const { return m_editable; }
    bool loading() const { return m_loading; }

    FormTextInput *titleField() const { return m_title; }
    DateField *dateField() const { return m_date; }
    FormTextInput *descriptionField() const { return m_description; }
    SubmitButton *submitButton() const { return m_submit; }

    QCoro::Task<> submitEditMatch();

    void retranslate();

signals:
    // The edit is stored: the dialog closes.
    void updated();

private:
    void setLoading(bool loading);

    MatchDetailsParts m_parts;
    QString m_matchId;
    AppForm *m_form;
    QLabel *m_heading;
    FormTextInput *m_title;
    DateField *m_date;
    FormTextInput *m_description;
    SubmitButton *m_submit;
    bool m_editable = true;
    bool m_loading = false;
};
