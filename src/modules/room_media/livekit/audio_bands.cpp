#include "modules/room_media/livekit/audio_bands.h"

#include <QtGlobal>

#include <array>
#include <cmath>

namespace livekitaudio {

QList<float> fiveBands(const QByteArray &pcm, int channels)
{
    constexpr double sampleRate = 48000;
    // Two probe frequencies per band, so a tone between them still shows.
    constexpr std::array<std::array<double, 2>, 5> probes{
        {{125, 250}, {375, 500}, {750, 1000}, {1500, 2000}, {3000, 5000}}};
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int frames = channels > 0 ? int(pcm.size() / qsizetype(sizeof(qint16)) / channels) : 0;
    QList<float> bands(5, 0.0F);
    if (frames == 0)
        return bands;
    for (int band = 0; band < 5; ++band) {
        double strongest = 0;
        for (const double frequency : probes[size_t(band)]) {
            // Goertzel: the magnitude of one frequency over the block.
            const double coefficient = 2 * std::cos(2 * M_PI * frequency / sampleRate);
            double previous = 0;
            double beforePrevious = 0;
            for (int i = 0; i < frames; ++i) {
                const double current
                    = samples[qsizetype(i) * channels] / 32768.0 + coefficient * previous - beforePrevious;
                beforePrevious = previous;
                previous = current;
            }
            const double power
                = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
            strongest = std::max(strongest, std::sqrt(std::max(power, 0.0)) / (frames / 2.0));
        }
        // Amplitude to a level that a quiet voice already moves: -60 dBFS is 0, full scale 1.
        const double decibels = 20 * std::log10(std::max(strongest, 1e-6));
        bands[band] = float(std::clamp((decibels + 60) / 60, 0.0, 1.0));
    }
    return bands;
}

} // namespace livekitaudio
