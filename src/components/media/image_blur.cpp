#include "components/media/image_blur.h"

#include <cmath>
#include <vector>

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

// One pass along rows (horizontal) or columns; premultiplied channels.
QImage pass(const QImage &source, const std::vector<float> &weights, bool horizontal)
{
    const int radius = int(weights.size() / 2);
    QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb *>(source.constScanLine(sy))[sx];
                const float weight = weights[size_t(k + radius)];
                a += weight * float(qAlpha(p));
                r += weight * float(qRed(p));
                g += weight * float(qGreen(p));
                b += weight * float(qBlue(p));
            }
            out[x] = qRgba(qRound(r), qRound(g), qRound(b), qRound(a));
        }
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
    QImage result = pass(pass(source, weights, true), weights, false);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}
