#pragma once

#include <QByteArray>
#include <QList>

namespace livekitaudio {

// Five level bands (0 to 1), low to high, of a block of interleaved 16-bit PCM at 48 kHz; the
// first channel is measured.
QList<float> fiveBands(const QByteArray &pcm, int channels);

} // namespace livekitaudio
