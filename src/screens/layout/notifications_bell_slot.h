#pragma once

#include <QWidget>

// Where the top bar's notifications bell goes: the bell and the 50 px gap
// after it. Until the bell exists it shows the plain glyph.
class NotificationsBellSlot : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsBellSlot(QWidget *parent = nullptr);

    void retranslate();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
