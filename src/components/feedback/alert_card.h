#pragma once

#include <QRgb>
#include <QWidget>

// The rounded card of a dialog: a translucent dark fill and a coloured border.
class AlertCard : public QWidget
{
    Q_OBJECT

public:
    explicit AlertCard(QRgb borderColour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_border;
};
