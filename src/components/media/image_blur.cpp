#include "components/media/image_blur.h"

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::vector<float> kernel(qreal sigma)
{
    const int radius = qMax(1, int(std::ceil(sigma * 3)));
    std::vector<float> weights(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float w = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        weights[size_t(i + radius)] = w;
        sum += w;
    }
    for (float &w : weights)
        w /= sum;
    return weights;
}

// Sums of one pixel's channels, in the order of the taps. Each channel is summed on its own,
// one multiply and one add per tap, so the four-lane form gives the plain form's floats.
#if defined(__SSE2__)
struct Sums {
    __m128 lanes = _mm_setzero_ps(); // blue, green, red, alpha: the bytes of a QRgb in memory

    void add(QRgb p, float weight)
    {
        // A transparent premultiplied pixel adds nothing; most of a padded glow is such.
        if (p == 0)
            return;
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(int(p));
        const __m128i words = _mm_unpacklo_epi8(bytes, zero);
        const __m128 channels = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
        lanes = _mm_add_ps(lanes, _mm_mul_ps(_mm_set1_ps(weight), channels));
    }

    QRgb pixel() const
    {
        alignas(16) float c[4];
        _mm_store_ps(c, lanes);
        return qRgba(qRound(c[2]), qRound(c[1]), qRound(c[0]), qRound(c[3]));
    }
};
#else
struct Sums {
    float a = 0, r = 0, g = 0, b = 0;

    void add(QRgb p, float weight)
    {
        // A transparent premultiplied pixel adds nothing; most of a padded glow is such.
        if (p == 0)
            return;
        a += weight * float(qAlpha(p));
        r += weight * float(qRed(p));
        g += weight * float(qGreen(p));
        b += weight * float(qBlue(p));
    }

    QRgb pixel() const { return qRgba(qRound(r), qRound(g), qRound(b), qRound(a)); }
};
#endif

// The blur is on the welcome page's way to its first paint, so each pass reads whole rows
// (taps that fall outside the image are left out, so what spreads past the edge is lost).
QImage horizontalPass(const QImage &source, const std::vector<float> &weights)
{
    const int radius = int(weights.size() / 2);
    const int w = source.width();
    const int h = source.height();
    QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < w; ++x) {
            Sums sums;
            const int first = qMax(-radius, -x);
            const int last = qMin(radius, w - 1 - x);
            for (int k = first; k <= last; ++k)
                sums.add(in[x + k], weights[size_t(k + radius)]);
            out[x] = sums.pixel();
        }
    }
    return target;
}

QImage verticalPass(const QImage &source, const std::vector<float> &weights)
{
    const int radius = int(weights.size() / 2);
    const int w = source.width();
    const int h = source.height();
    QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<Sums> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), Sums());
        const int first = qMax(-radius, -y);
        const int last = qMin(radius, h - 1 - y);
        // Tap by tap over whole rows: each pixel still sums its taps in the same order.
        for (int k = first; k <= last; ++k) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y + k));
            const float weight = weights[size_t(k + radius)];
            for (int x = 0; x < w; ++x)
                row[size_t(x)].add(in[x], weight);
        }
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = row[size_t(x)].pixel();
    }
    return target;
}

} // namespace

QImage gaussianBlur(const QImage &image, qreal sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> weights = kernel(sigma);
    QImage result = verticalPass(horizontalPass(source, weights), weights);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}
