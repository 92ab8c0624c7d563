#pragma once

#include <QWidget>

class ParticipantTile;

// A tile in the stage's column: 120 × 160 with rounded corners, a thin light border and a
// soft shadow under it.
class ParticipantThumbnail : public QWidget
{
    Q_OBJECT

public:
    explicit ParticipantThumbnail(ParticipantTile *tile, QWidget *parent = nullptr);

    ParticipantTile *tile() const { return m_tile; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ParticipantTile *m_tile;
};
