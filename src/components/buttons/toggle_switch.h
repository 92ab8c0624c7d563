#pragma once

#include <QAbstractButton>
#include <QColor>

// An on-off switch: a rounded track in its colour when on, grey when off, with a round
// thumb at the side it stands for. Space or a click changes it (clicked(bool) says the
// user's change; setChecked says nothing of its own). A screen reader hears a checkable
// button with its name and state.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QRgb colour, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
