/*
 * Holds gaussianBlur to the exact pixels of a slow reference blur, so its inner workings may
 * change but not one rounded value. The data method pairs seeded noise and two hand-made images
 * with a sigma; the test sends each pair through both blurs and compares size, format and then
 * pixels. A separate test covers what the reference is not asked about: the device pixel ratio, a
 * sigma of zero and a null image.
 */
#include "components/media/image_blur.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

// The blur written the plain way, one tap at a time with bounds checks: what the row-wise
// blur must give pixel for pixel.
QImage plainBlur(const QImage &image, qreal sigma)
{
    // The kernel reaches three sigma to each side, rounded up and at least one pixel: sigma 5
    // gives radius 15 and 31 taps, sigma 0.4 gives radius 2 and 5 taps.
    const int radius = qMax(1, int(std::ceil(sigma * 3)));
    std::vector<float> weights(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        weights[size_t(i + radius)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += weights[size_t(i + radius)];
    }
    // The weights are scaled to a sum of one over the whole kernel, before it is known which taps
    // fall outside the image.
    for (float &w : weights)
        w /= sum;
    auto pass = [&](const QImage &source, bool horizontal) {
        QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                float a = 0, r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    // A tap outside the image counts as transparent and its weight is not shared
                    // out among the rest, so even an opaque image fades towards its edges.
                    if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height())
                        continue;
                    const QRgb p = source.pixel(sx, sy);
                    const float weight = weights[size_t(k + radius)];
                    a += weight * float(qAlpha(p));
                    r += weight * float(qRed(p));
                    g += weight * float(qGreen(p));
                    b += weight * float(qBlue(p));
                }
                // Each pass rounds to 8 bits per channel, so a blur that kept floats between the
                // passes could differ by one here and there.
                target.setPixel(x, y, qRgba(qRound(r), qRound(g), qRound(b), qRound(a)));
            }
        }
        return target;
    };
    // Rows first, then columns: with the rounding in between, the other order need not give the
    // same pixels.
    return pass(pass(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), true), false);
}

// Premultiplied noise with transparent holes and a transparent border, as a padded glow has.
QImage noise(QSize size, quint32 seed)
{
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 3; y < size.height() - 3; ++y) {
        for (int x = 3; x < size.width() - 3; ++x) {
            if (random.bounded(3) == 0)
                continue;
            const int alpha = random.bounded(256);
            // No colour may exceed its alpha in a premultiplied pixel: with alpha 100 each channel
            // is drawn from 0 to 100.
            image.setPixel(
                x, y, qRgba(random.bounded(alpha + 1), random.bounded(alpha + 1), random.bounded(alpha + 1), alpha));
        }
    }
    return image;
}

} // namespace

class TestImageBlur : public QObject
{
    Q_OBJECT

private slots:
    void givesThePlainBlursPixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<qreal>("sigma");
        QImage dot(9, 7, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        dot.setPixel(0, 6, qRgba(255, 0, 0, 255)); // in a corner: most of it spreads past the edge
        // Sigma 3 means radius 9, or 19 taps, against 3 rows: the vertical window overruns the top
        // and the bottom at each pixel.
        QImage opaque(40, 3, QImage::Format_ARGB32_Premultiplied);
        opaque.fill(qRgba(10, 200, 30, 255)); // narrower than the kernel
        QTest::newRow("noise, sigma 5") << noise(QSize(61, 47), 1) << qreal(5);
        QTest::newRow("noise, sigma 0.4") << noise(QSize(20, 33), 2) << qreal(0.4);
        QTest::newRow("corner dot") << dot << qreal(2);
        QTest::newRow("opaque strip") << opaque << qreal(3);
    }

    void givesThePlainBlursPixels()
    {
        QFETCH(QImage, image);
        QFETCH(qreal, sigma);
        const QImage expected = plainBlur(image, sigma);
        const QImage blurred = gaussianBlur(image, sigma);
        QCOMPARE(blurred.size(), image.size());
        QCOMPARE(blurred.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(blurred, expected);
    }

    void keepsTheDevicePixelRatioAndLeavesNothingToBlurAlone()
    {
        QImage image = noise(QSize(12, 12), 3);
        image.setDevicePixelRatio(2);
        QCOMPARE(gaussianBlur(image, 1.5).devicePixelRatio(), 2.0);
        // Sigma 0 must not reach the kernel formula, which divides by sigma squared; the image
        // comes back equal.
        QCOMPARE(gaussianBlur(image, 0), image);
        QVERIFY(gaussianBlur(QImage(), 3).isNull());
    }
};

QTEST_MAIN(TestImageBlur)
#include "test_image_blur.moc"
