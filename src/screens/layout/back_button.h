#pragma once

#include <QAbstractButton>

// The top bar's back button: a boxed back arrow and the word "Back".
class BackButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit BackButton(QWidget *parent = nullptr);

    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
