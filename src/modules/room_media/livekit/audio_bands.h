#pragma once

#include <QByteArray>
#include <QList>

namespace livekitaudio {

// Level bands (0 to 1), low to high between 100 Hz and 6 kHz, of a block of interleaved 16-bit
// PCM at 48 kHz; the first channel is measured.
QList<float> levelBands(const QByteArray &pcm, int channels, int count);

} // namespace livekitaudio
