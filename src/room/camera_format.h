#pragma once

#include <QList>
#include <QSize>

#include <cstdlib>
#include <optional>

// One format a camera offers: its frame size and the frame rates it runs at.
struct CameraFormatOffer {
    QSize resolution;
    double minFrameRate = 0;
    double maxFrameRate = 0;

    bool operator==(const CameraFormatOffer &) const = default;
};

// The offer nearest the wanted size (by the difference of the pixel counts, then of the
// widths), among those that reach the wanted frame rate when any do; the frame rate to run it
// at is the wanted one capped by what the format reaches. None for no offers.
struct CameraFormatChoice {
    int index = -1;
    double frameRate = 0;

    bool operator==(const CameraFormatChoice &) const = default;
};

inline std::optional<CameraFormatChoice> nearestCameraFormat(const QList<CameraFormatOffer> &offers, QSize wanted,
                                                             double maxFrameRate)
{
    bool anyFastEnough = false;
    for (const CameraFormatOffer &offer : offers)
        anyFastEnough = anyFastEnough || offer.maxFrameRate >= maxFrameRate;
    const qint64 wantedPixels = qint64(wanted.width()) * wanted.height();
    std::optional<CameraFormatChoice> best;
    qint64 bestPixels = 0;
    int bestWidth = 0;
    for (int i = 0; i < offers.size(); ++i) {
        const CameraFormatOffer &offer = offers[i];
        if (anyFastEnough && offer.maxFrameRate < maxFrameRate)
            continue;
        const qint64 pixels = std::llabs(qint64(offer.resolution.width()) * offer.resolution.height() - wantedPixels);
        const int width = std::abs(offer.resolution.width() - wanted.width());
        if (best && (pixels > bestPixels || (pixels == bestPixels && width >= bestWidth)))
            continue;
        const double rate = offer.maxFrameRate < maxFrameRate ? offer.maxFrameRate : maxFrameRate;
        best = CameraFormatChoice{i, rate < offer.minFrameRate ? offer.minFrameRate : rate};
        bestPixels = pixels;
        bestWidth = width;
    }
    return best;
}
