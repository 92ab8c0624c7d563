/*
 * Turns the style tokens into the Qt values widgets draw with: colours, field outlines, easing
 * curves and fonts. For an outline, resolveFieldLine picks the decoration's border for the field's
 * state, or falls back to the theme's standard line. Nothing here keeps state, but the bundled
 * font families must be registered before the fonts resolve to them.
 */
#include "components/style/app_style.h"

#include <QPointF>

namespace style {

QColor withOpacity(QRgb colour, qreal opacity)
{
    QColor result = QColor::fromRgba(colour);
    // Replaces the token's own alpha instead of scaling it; the bound keeps the value in the range
    // setAlphaF accepts.
    result.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return result;
}

namespace {

FieldLine lineOf(const FieldBorder &border)
{
    return FieldLine{border.radius, QColor::fromRgba(border.lineColour), border.lineWidth};
}

// The standard outlined-field line of the dark scheme, in the base border's shape.
FieldLine themeLine(const FieldBorder &base, const FieldState &state)
{
    if (state.disabled)
        return FieldLine{base.radius, withOpacity(scheme::onSurface, 0.12), 1};
    if (state.error) {
        if (state.focused)
            return FieldLine{base.radius, QColor::fromRgba(scheme::error), 2};
        return FieldLine{base.radius, QColor::fromRgba(state.hovered ? scheme::onErrorContainer : scheme::error), 1};
    }
    if (state.focused)
        return FieldLine{base.radius, QColor::fromRgba(scheme::primary), 2};
    return FieldLine{base.radius, QColor::fromRgba(state.hovered ? scheme::onSurface : scheme::outline), 1};
}

} // namespace

FieldLine resolveFieldLine(const FieldDecoration &decoration, const FieldState &state)
{
    // Tested first, so a disabled field shows neither error nor focus.
    if (state.disabled) {
        if (decoration.disabledHasNoLine)
            return FieldLine{decoration.base.radius, QColor(Qt::transparent), 0};
        if (decoration.disabled)
            return lineOf(*decoration.disabled);
        return themeLine(decoration.base, state);
    }
    const FieldBorder *slot = nullptr;
    if (state.error && state.focused)
        slot = decoration.focusedError;
    else if (state.error)
        slot = decoration.error;
    else if (state.focused)
        slot = decoration.focused;
    else
        slot = decoration.idle;
    if (slot)
        return lineOf(*slot);
    // Only the base's radius is used: a focused dateFieldDecoration gets radius 40 and a 2 px
    // scheme::primary line, not the blue 1 px line of its base.
    return themeLine(decoration.base, state);
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The arguments are the two control points and the end point, which must be (1, 1) for a
    // complete easing curve.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return curve;
}

QFont displayFont(int pixelSize)
{
    QFont font(QString::fromLatin1(font::displayFamily));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont bodyFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QString::fromLatin1(font::bodyFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont iconFont(int pixelSize)
{
    QFont font(QString::fromLatin1(font::iconFamily));
    font.setPixelSize(pixelSize);
    // Without merging, a code point the icon font lacks is not drawn from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace style
