#pragma once

#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// The look every outlined form field shares: the rounded line with a gap
// for the floated label, the label itself, the prefix icon and the rule's
// message under the box. The fields own their layout and state; this paints.
namespace outlinedfield {

inline constexpr int topMargin = 8; // room for the floated label above the line
inline constexpr int boxHeight = 56;
inline constexpr int errorHeight = 22;
inline constexpr int iconLeft = 16;
inline constexpr int textLeft = 20;
inline constexpr int floatedLabelLeft = 22;

struct Paint {
    QRectF box; // the outlined box, without the message below it
    style::FieldState state;
    style::FieldLine line;
    QString label;
    qreal labelFloat = 0; // 0 resting inside the box, 1 floated onto the line
    qreal restingLabelX = textLeft;
    std::optional<AppIcon> prefix;
    qreal prefixLeft = iconLeft;
    QString error;
};

// The box of a field of the default height in a widget of that width.
QRectF defaultBox(int widgetWidth);
// Where the text starts: after the prefix icon when there is one.
int contentLeft(bool hasPrefix);
void paint(QPainter &painter, const Paint &field, int widgetWidth);

} // namespace outlinedfield
