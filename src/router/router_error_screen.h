#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The router's own plain screen for a location it cannot show: a title, what
// went wrong and one button. Used when no page of the application applies.
class RouterErrorScreen : public QWidget
{
    Q_OBJECT

public:
    RouterErrorScreen(const QString &title, const QString &details, const QString &buttonText,
                      std::function<void()> onButton, QWidget *parent = nullptr);

    QString title() const;
    QString details() const;

private:
    QLabel *m_title;
    QLabel *m_details;
    QPushButton *m_button;
};
