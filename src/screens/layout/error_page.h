#pragma once

#include <QWidget>

#include <functional>

class LinkButton;
class QLabel;
class QPlainTextEdit;
class SubmitButton;

// The full page shown in place of a page that could not be built: a crossed
// out game controller, what happened, a button to reload and the technical
// details folded away.
class ErrorPage : public QWidget
{
    Q_OBJECT

public:
    ErrorPage(const QString &details, std::function<void()> onReload, QWidget *parent = nullptr);

    QString title() const;
    QString message() const;
    QString details() const { return m_detailsText; }
    bool detailsShown() const;
    SubmitButton *reloadButton() const { return m_reload; }
    LinkButton *detailsToggle() const { return m_toggle; }

    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_detailsText;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    SubmitButton *m_reload;
    LinkButton *m_toggle;
    QPlainTextEdit *m_details;
};
