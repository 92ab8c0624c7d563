/*
 * Draws one outlined field from a Paint value and keeps no state between calls. A single number,
 * labelFloat, drives the label's size and place and the opening in the line; the line is drawn
 * first, then the label, the icon and the message. The painter's font and pen stay changed
 * afterwards.
 */
#include "components/forms/outlined_field.h"

#include "components/text/display_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace outlinedfield {

namespace {

// t is not clamped: values outside 0 to 1 run past a or b.
qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

} // namespace

QRectF defaultBox(int widgetWidth)
{
    return QRectF(0.5, topMargin + 0.5, widgetWidth - 1.0, boxHeight - 1.0);
}

int contentLeft(bool hasPrefix)
{
    return hasPrefix ? iconLeft + style::size::fieldIcon + style::spacing::m : textLeft;
}

void paint(QPainter &painter, const Paint &field, int widgetWidth)
{
    const QRectF box = field.box;
    const style::FieldLine &line = field.line;
    const style::FieldState &state = field.state;
    // Caps the corners at a half circle: a box 55 high allows at most 27.5.
    const qreal radius = qMin(line.radius, box.height() / 2);

    // Label: resting inside the box, or floated onto the line.
    const qreal t = field.labelFloat;
    const QFont labelFont = style::bodyFont(int(qRound(lerp(style::fontSize::field, style::fontSize::caption, t))));
    const QFontMetricsF metrics(labelFont);
    const qreal labelWidth = metrics.horizontalAdvance(field.label);
    const qreal labelX = lerp(field.restingLabelX, floatedLabelLeft, t);
    // In the default box the label's middle goes from 36 at rest to 8.5 on the line, and is at
    // 22.25 halfway.
    const qreal labelCentre = lerp(box.center().y(), box.top(), t);
    const QRectF labelRect(labelX, labelCentre - metrics.height() / 2, labelWidth + 1, metrics.height());

    if (line.width > 0) {
        painter.save();
        if (t > 0.01 && !field.label.isEmpty()) {
            // The gap around the floated label.
            const qreal gap = style::fieldBorder.labelGap;
            QPainterPath clip;
            clip.addRect(QRectF(0, 0, widgetWidth, box.bottom() + line.width + 1));
            QPainterPath hole;
            // The gap opens as the label rises: a label 40 wide with a labelGap of 4 leaves 24
            // open at t 0.5 and 48 at t 1.
            hole.addRect(
                QRectF(labelX - gap, box.top() - line.width - 1, (labelWidth + 2 * gap) * t, line.width * 2 + 2));
            painter.setClipPath(clip.subtracted(hole));
        }
        const qreal inset = line.width / 2;
        painter.setPen(QPen(line.colour, line.width));
        painter.setBrush(Qt::NoBrush);
        // A pen covers both sides of its path, so the path moves inwards as the line thickens and
        // the outer edge stays put: width 1 shifts it by 0, width 2 by 0.5.
        painter.drawRoundedRect(box.adjusted(inset - 0.5, inset - 0.5, 0.5 - inset, 0.5 - inset), radius, radius);
        // Drops the clip, which would otherwise cut away the label drawn into the gap.
        painter.restore();
    }

    QColor labelColour = style::withOpacity(style::colour::white, lerp(0.6, 0.7, t));
    if (state.error || (state.focused && line.width > 0))
        labelColour = line.colour;
    // Comes last so that disabled wins over error and focus.
    if (state.disabled)
        labelColour = style::withOpacity(style::colour::white, 0.38);
    painter.setFont(labelFont);
    painter.setPen(labelColour);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, field.label);

    if (field.prefix) {
        const QRectF icon(field.prefixLeft, box.center().y() - style::size::fieldIcon / 2.0, style::size::fieldIcon,
                          style::size::fieldIcon);
        QColor iconColour = state.focused ? style::withOpacity(style::colour::white, 0.9)
                                          : style::withOpacity(style::scheme::onSurfaceVariant, 0.8);
        if (state.disabled)
            iconColour = style::withOpacity(style::colour::white, 0.38);
        paintIcon(painter, icon, *field.prefix, iconColour);
    }

    if (!field.error.isEmpty()) {
        painter.setFont(style::bodyFont(style::fontSize::caption));
        painter.setPen(QColor::fromRgba(style::colour::red));
        // The message starts 4 below the box and has 18 of the 22 pixels; text too wide for it
        // ends in an ellipsis.
        const QRectF errorRect(floatedLabelLeft, box.bottom() + 4, widgetWidth - floatedLabelLeft, errorHeight - 4);
        painter.drawText(
            errorRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            QFontMetrics(painter.font()).elidedText(displayText(field.error), Qt::ElideRight, int(errorRect.width())));
    }
}

} // namespace outlinedfield
