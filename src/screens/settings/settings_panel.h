#pragma once

#include <QColor>
#include <QWidget>

// A rounded box with a fill and a thin border that holds a part of a settings page.
class SettingsPanel : public QWidget
{
    Q_OBJECT

public:
    SettingsPanel(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};
