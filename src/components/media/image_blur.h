#pragma once

#include <QImage>

// A Gaussian blur of an ARGB image with the given sigma in pixels; the
// result has the same size (what spreads past the edge is lost, so callers
// pad first).
QImage gaussianBlur(const QImage &image, qreal sigma);
