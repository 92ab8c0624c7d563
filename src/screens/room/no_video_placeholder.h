#pragma once

#include <QWidget>

// A tile without video or picture: the blue crossed-out camera, 0.3 of the tile's smaller side.
class NoVideoPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit NoVideoPlaceholder(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
