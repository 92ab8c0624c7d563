/*
 * Draws a track's band levels as bars that glide from height to height. The visualizer made in the
 * constructor calls setLevels(), which stores new targets and restarts the ease; each step of the
 * ease blends m_from and m_levels into m_shown and asks for a repaint. Heights are clamped only
 * when they are read, so the blend runs on the unclamped levels.
 */
#include "screens/room/sound_waveform.h"

#include "components/style/app_style.h"
#include "screens/room/room_style.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace {
constexpr int kBars = roomstyle::size::waveformBars;

qreal clampHeight(qreal level)
{
    return qBound<qreal>(roomstyle::size::waveformMinHeight, level, roomstyle::size::waveformMaxHeight);
}
} // namespace

SoundWaveform::SoundWaveform(RoomClient &room, QString trackId, QWidget *parent)
    : QWidget(parent)
    , m_trackId(std::move(trackId))
    , m_levels(kBars, 0)
    , m_from(kBars, 0)
    , m_shown(kBars, 0)
    , m_ease(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("soundWaveform"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The period is shared out among the bars: each height change takes 500 / 5 ms.
    m_ease->setDuration(roomstyle::size::waveformPeriodMs / kBars);
    m_ease->setStartValue(0.0);
    m_ease->setEndValue(1.0);
    connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        for (int i = 0; i < kBars; ++i)
            m_shown[i] = m_from[i] + (m_levels[i] - m_from[i]) * t;
        update();
    });
    QPointer<SoundWaveform> self(this);
    m_visualizer = room.createAudioVisualizer(m_trackId, kBars, [self](const QList<float> &bands) {
        if (self)
            self->setLevels(bands);
    });
}

SoundWaveform::~SoundWaveform() = default;

void SoundWaveform::setLevels(const QList<float> &bands)
{
    // Starts from what is on screen and not from the old target, so levels that arrive in mid-ease
    // cause no jump: a bar halfway from 20 to 60 goes on from 40.
    m_from = m_shown;
    // A band of 0.5 becomes level 50; a bar without a band falls to 0.
    for (int i = 0; i < kBars; ++i)
        m_levels[i] = i < bands.size() ? qreal(bands[i]) * 100 : 0;
    // Idle costs nothing: the bars move only when the levels do.
    m_ease->stop();
    m_ease->start();
}

QList<qreal> SoundWaveform::barHeights() const
{
    QList<qreal> heights;
    for (const qreal level : m_shown)
        heights.append(clampHeight(level));
    return heights;
}

void SoundWaveform::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal barWidth = roomstyle::size::waveformBarWidth;
    const qreal gap = style::spacing::xs;
    const qreal total = kBars * barWidth + (kBars - 1) * gap;
    qreal x = (width() - total) / 2;
    const QList<qreal> heights = barHeights();
    for (const qreal height : heights) {
        // A widget lower than the bar cuts the bar to its own height.
        const qreal shown = qMin<qreal>(height, this->height());
        const QRectF bar(x, (this->height() - shown) / 2, barWidth, shown);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + gap;
    }
}
