#include "modules/room_media/livekit/audio_bands.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace livekitaudio {
namespace {

// Goertzel: the amplitude (0 to 1) of one frequency over the block.
double amplitude(const qint16 *samples, int frames, int channels, double frequency)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 48000.0);
    double previous = 0;
    double beforePrevious = 0;
    for (int i = 0; i < frames; ++i) {
        const double current = samples[qsizetype(i) * channels] / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power
        = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return std::sqrt(std::max(power, 0.0)) / (frames / 2.0);
}

} // namespace

QList<float> levelBands(const QByteArray &pcm, int channels, int count)
{
    QList<float> bands(std::max(count, 0), 0.0F);
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int frames = channels > 0 ? int(pcm.size() / qsizetype(sizeof(qint16)) / channels) : 0;
    if (frames == 0 || count <= 0)
        return bands;
    constexpr double lowest = 100;
    constexpr double span = 60; // 100 Hz to 6 kHz
    for (int band = 0; band < count; ++band) {
        const double from = lowest * std::pow(span, double(band) / count);
        const double to = lowest * std::pow(span, double(band + 1) / count);
        // A few probes per band, so a tone between them still shows.
        double strongest = 0;
        for (int probe = 0; probe < 3; ++probe)
            strongest = std::max(strongest,
                                 amplitude(samples, frames, channels, from * std::pow(to / from, (probe + 0.5) / 3)));
        // -60 dBFS is 0, full scale 1: a quiet voice already moves it.
        const double decibels = 20 * std::log10(std::max(strongest, 1e-6));
        bands[band] = float(std::clamp((decibels + 60) / 60, 0.0, 1.0));
    }
    return bands;
}

} // namespace livekitaudio
