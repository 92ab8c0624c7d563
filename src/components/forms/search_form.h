#pragma once

#include <QWidget>

class AppForm;
class FormTextInput;
class IconButton;
class QStackedWidget;
class Spinner;

// A search field: the search icon, no rule, and at its end a small spinner
// while loading, else a clear button while it holds text.
class SearchForm : public QWidget
{
    Q_OBJECT

public:
    explicit SearchForm(const QString &label = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setLoading(bool loading);
    bool loading() const { return m_loading; }
    QString text() const;
    void setText(const QString &text);
    FormTextInput *input() const { return m_input; }
    // A field whose owner gives it no clear action still shows the clear button, disabled.
    void setClearable(bool clearable);
    bool clearable() const;
    // The trailing element now shown: the spinner, the clear button, or none.
    bool showsSpinner() const;
    bool showsClearButton() const;

signals:
    void changed(const QString &text);
    // The clear button was pressed; the owner empties the text.
    void clearRequested();

private:
    void updateSuffix();

    AppForm *m_form;
    FormTextInput *m_input;
    QStackedWidget *m_suffix;
    Spinner *m_spinner;
    IconButton *m_clear;
    QWidget *m_none;
    bool m_loading = false;
};
