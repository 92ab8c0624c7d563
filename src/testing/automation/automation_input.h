#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

// The automation hook's keyboard and mouse: what a user does with them, checked first and then
// delivered through the window as the window system delivers it (so shortcuts, context menus,
// hover and focus moves run as they do for a user). Delivery is posted to the event loop: a menu,
// dialog or drag that runs a loop of its own does not hold the hook's answer back.
namespace automation {

// A key with its modifiers, as "Enter", "Shift+Enter", "Ctrl+A", "F5", "Up".
struct KeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// A point a mouse command aims at: a widget and a point in it.
struct Target {
    QPointer<QWidget> widget;
    QPoint point;
};

// Empty with an error when the text names no key of the table, or a modifier twice.
std::optional<KeyPress> parseKey(const QJsonValue &value, QString *error);
// "left" (the default), "right" or "middle".
std::optional<Qt::MouseButton> parseButton(const QJsonValue &value, QString *error);
// {"x", "y"} inside the widget, in its own coordinates; the centre when absent.
std::optional<QPoint> parsePoint(const QJsonValue &value, const QWidget *widget, QString *error);

// Presses and releases the key in the focused widget of the target's window (the target
// gets the focus first, as a click or Tab would give it).
void pressKey(QWidget *target, const KeyPress &key);
// Press and release of one button at the target.
void click(const Target &target, Qt::MouseButton button, bool doubleClick);
// The pointer moves onto the target, no button held.
void hover(const Target &target);
// Wheel notches (a notch is 120 units; positive is away from the user, or to the left).
void wheel(const Target &target, int notchesX, int notchesY);
// Press at the start, moves in steps to the end, release there.
void drag(const Target &from, const Target &to, int steps);

} // namespace automation
