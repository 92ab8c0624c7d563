#pragma once

#include <QAbstractButton>

// The side bar's last row: the red power icon and, when the bar is expanded,
// the sign-out label.
class LogoutRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LogoutRow(QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    void retranslate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_expanded = false;
    bool m_hovered = false;
};
