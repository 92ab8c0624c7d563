#pragma once

#include <QRgb>
#include <QWidget>

// The icon of a dialog or toast, tinted in its colour.
class FeedbackIcon : public QWidget
{
    Q_OBJECT

public:
    enum class Shape { warning, check, info };

    FeedbackIcon(Shape shape, QRgb colour, int size, QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    // The colour of the mark on the info circle.
    void setMarkColour(QRgb colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    QRgb m_colour;
    QRgb m_mark;
};
