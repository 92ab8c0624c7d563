#pragma once

#include "room/room_client.h"

#include <QList>
#include <QWidget>

#include <memory>

class QVariantAnimation;

// A track's sound as five white bars, their heights the visualizer's band levels (8 to 100 px),
// each change eased over 100 ms. The visualizer lives as long as the widget.
class SoundWaveform : public QWidget
{
    Q_OBJECT

public:
    SoundWaveform(RoomClient &room, QString trackId, QWidget *parent = nullptr);
    ~SoundWaveform() override;

    const QString &trackId() const { return m_trackId; }
    // The levels the bars move to, 0 to 100.
    const QList<qreal> &levels() const { return m_levels; }
    // The heights painted now, in pixels.
    QList<qreal> barHeights() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setLevels(const QList<float> &bands);

    QString m_trackId;
    QList<qreal> m_levels;
    QList<qreal> m_from;
    QList<qreal> m_shown;
    std::unique_ptr<AudioVisualizer> m_visualizer;
    QVariantAnimation *m_ease;
};
