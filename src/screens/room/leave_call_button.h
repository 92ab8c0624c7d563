#pragma once

#include <QAbstractButton>

// The red hang-up circle of the room's bar.
class LeaveCallButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LeaveCallButton(QWidget *parent = nullptr);

    void retranslate();
    QColor glowColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
