/*
 * Turns JSON descriptions of keys, buttons and points into Qt values, and plays key, mouse and
 * wheel input into the running app's widgets. The parse functions return nothing and fill *error
 * on bad input, so error must point to a real string. The action functions return before anything
 * has happened: each queues its work, which the event loop runs later and which checks again that
 * the widget still exists. Mouse and key events then enter through the widget's native window, so
 * Qt routes them as it does real input, while wheel events are sent to widgets directly. Mouse
 * events share one running clock.
 */
#include "testing/automation/automation_input.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QJsonValue>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

// The window system's entry points that Qt's own test library drives; exported by QtGui.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString &text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace automation {

namespace {

// One row of the key table: the Qt key code with the text that goes with it. Keys that type
// nothing, such as Home or F5, keep an empty text.
struct NamedKey {
    int key;
    QString text; // what the key types when no Ctrl, Alt or Meta is held
};

const QHash<QString, NamedKey> &namedKeys()
{
    static const QHash<QString, NamedKey> keys = [] {
        QHash<QString, NamedKey> table{
            {QStringLiteral("Enter"), {Qt::Key_Return, QStringLiteral("\r")}},
            {QStringLiteral("Return"), {Qt::Key_Return, QStringLiteral("\r")}},
            {QStringLiteral("Escape"), {Qt::Key_Escape, QStringLiteral("\x1b")}},
            {QStringLiteral("Tab"), {Qt::Key_Tab, QStringLiteral("\t")}},
            {QStringLiteral("Space"), {Qt::Key_Space, QStringLiteral(" ")}},
            {QStringLiteral("Backspace"), {Qt::Key_Backspace, QStringLiteral("\b")}},
            {QStringLiteral("Delete"), {Qt::Key_Delete, QStringLiteral("\x7f")}},
            {QStringLiteral("Insert"), {Qt::Key_Insert, {}}},
            {QStringLiteral("Home"), {Qt::Key_Home, {}}},
            {QStringLiteral("End"), {Qt::Key_End, {}}},
            {QStringLiteral("PageUp"), {Qt::Key_PageUp, {}}},
            {QStringLiteral("PageDown"), {Qt::Key_PageDown, {}}},
            {QStringLiteral("Up"), {Qt::Key_Up, {}}},
            {QStringLiteral("Down"), {Qt::Key_Down, {}}},
            {QStringLiteral("Left"), {Qt::Key_Left, {}}},
            {QStringLiteral("Right"), {Qt::Key_Right, {}}},
        };
        // The function key codes are consecutive, so F5 becomes Qt::Key_F1 + 4.
        for (int n = 1; n <= 12; ++n)
            table.insert(QStringLiteral("F%1").arg(n), {Qt::Key_F1 + n - 1, {}});
        // Names are capital letters but the text is lower case: "A" alone types "a", and parseKey
        // raises it to "A" when Shift is held. Lookup is case-sensitive, so "a" is an unknown key.
        for (char c = 'A'; c <= 'Z'; ++c)
            table.insert(QString(QLatin1Char(c)), {Qt::Key_A + (c - 'A'), QString(QLatin1Char(char(c - 'A' + 'a')))});
        for (char c = '0'; c <= '9'; ++c)
            table.insert(QString(QLatin1Char(c)), {Qt::Key_0 + (c - '0'), QString(QLatin1Char(c))});
        return table;
    }();
    return keys;
}

const QHash<QString, Qt::KeyboardModifier> &namedModifiers()
{
    static const QHash<QString, Qt::KeyboardModifier> modifiers{
        {QStringLiteral("Shift"), Qt::ShiftModifier},
        {QStringLiteral("Ctrl"), Qt::ControlModifier},
        {QStringLiteral("Alt"), Qt::AltModifier},
        {QStringLiteral("Meta"), Qt::MetaModifier},
    };
    return modifiers;
}

// A clock of our own for the events: far enough apart that two clicks never make a double click.
int nextTimestamp(int gap = 1)
{
    // Shared by all mouse events and only ever moved forward. It counts made-up milliseconds and
    // has no tie to real time, so tests don't have to wait between clicks.
    static int clock = 0;
    clock += gap;
    return clock;
}

// The native window that holds the widget, or null when the widget is null or its top-level window
// has no native window yet. Callers then send nothing.
QWindow *windowOf(QWidget *widget)
{
    QWidget *top = widget ? widget->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

// Queues the step on the application object, so it runs from the event loop after the caller has
// returned. A step that opens a modal dialog therefore can't hold up the caller. Steps run in the
// order they were posted.
void post(std::function<void()> step)
{
    QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

// Here state is the set of buttons held once the event has happened, and button is the one that
// changed: a press passes the button in both, a release passes NoButton as state, and a move
// passes NoButton as button.
void mouseAt(const Target &target, QEvent::Type type, Qt::MouseButtons state, Qt::MouseButton button, int gap = 1)
{
    QWindow *window = windowOf(target.widget);
    if (!window)
        return;
    // The point is relative to the widget, but the event needs it relative to the native window,
    // so it goes through global coordinates.
    const QPointF global = target.widget->mapToGlobal(QPointF(target.point));
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, state, button, type, Qt::NoModifier,
                        nextTimestamp(gap));
}

// Wheel events sent by the program are not passed up by Qt: passed up here, as the window
// system's are, until a widget takes them.
void deliverWheel(QWidget *under, QPoint globalPoint, QPoint angle)
{
    for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
        QWheelEvent event(QPointF(widget->mapFromGlobal(globalPoint)), QPointF(globalPoint), QPoint(), angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Qt events start out accepted. Without clearing the flag, a widget that leaves it
        // untouched would end the walk as if it had scrolled.
        event.setAccepted(false);
        if (QCoreApplication::sendEvent(widget, &event) && event.isAccepted())
            return;
        // The walk stops at the window's edge, so a dialog's wheel events don't scroll the window
        // that owns it.
        if (widget->isWindow() || widget->testAttribute(Qt::WA_NoMousePropagation))
            return;
    }
}

// A drag's fixed facts, shared by its queued steps and freed with the last of them. The ends are
// global, so the path stays put even if the widget moves meanwhile.
struct DragPlan {
    QPointer<QWidget> widget; // the events go to its window
    QPoint start; // global
    QPoint end;
    int steps;
};

// Each step is posted before it runs, so a drag that runs a loop of its own still gets the rest.
void dragStep(const std::shared_ptr<const DragPlan> &plan, int n)
{
    if (!plan->widget)
        return;
    if (n < plan->steps)
        post([plan, n] { dragStep(plan, n + 1); });
    // With start x 100, end x 200 and 4 steps, the press is at 100, the moves are at 125, 150, 175
    // and 200, and the release is at 200. Steps must be at least 1, as it is the divisor.
    const QPoint global = plan->start + (plan->end - plan->start) * n / plan->steps;
    const Target at{plan->widget, plan->widget->mapFromGlobal(global)};
    if (n == 0) {
        mouseAt(at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        return;
    }
    mouseAt(at, QEvent::MouseMove, Qt::LeftButton, Qt::NoButton);
    // The gap of 1000 moves the clock on, so a press right after the drag isn't paired with the
    // drag's own press as a double click.
    if (n == plan->steps)
        mouseAt(at, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, 1000);
}

} // namespace

// Reads zero or more modifiers and then one key, joined by "+". "Ctrl+A" gives Key_A with
// ControlModifier and no text; "Shift+A" gives Key_A with the text "A".
std::optional<KeyPress> parseKey(const QJsonValue &value, QString *error)
{
    if (!value.isString() || value.toString().isEmpty()) {
        *error = QStringLiteral("key must be a non-empty string such as \"Enter\" or \"Shift+Tab\"");
        return std::nullopt;
    }
    const QString combo = value.toString();
    // "+" alone, or as the last part, is no key of the table: split keeps the empty parts.
    const QStringList parts = combo.split(u'+');
    KeyPress press;
    // Stops before the last part, which is the key. For "+" alone the parts are two empty strings,
    // so the first already fails as an unknown modifier.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const auto modifier = namedModifiers().constFind(parts.at(i));
        if (modifier == namedModifiers().cend()) {
            *error
                = QStringLiteral("unknown modifier \"%1\" in \"%2\" (Shift, Ctrl, Alt, Meta)").arg(parts.at(i), combo);
            return std::nullopt;
        }
        if (press.modifiers.testFlag(*modifier)) {
            *error = QStringLiteral("modifier \"%1\" given twice in \"%2\"").arg(parts.at(i), combo);
            return std::nullopt;
        }
        press.modifiers |= *modifier;
    }
    const auto named = namedKeys().constFind(parts.last());
    if (named == namedKeys().cend()) {
        *error = QStringLiteral("unknown key \"%1\" in \"%2\"").arg(parts.last(), combo);
        return std::nullopt;
    }
    press.key = named->key;
    // Ctrl, Alt and Meta make a command of the key, so the text stays empty and a text field has
    // nothing to insert.
    if (!(press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        press.text = press.modifiers.testFlag(Qt::ShiftModifier) ? named->text.toUpper() : named->text;
    // Shift+Tab arrives as Backtab, as the window system sends it.
    if (press.key == Qt::Key_Tab && press.modifiers.testFlag(Qt::ShiftModifier)) {
        press.key = Qt::Key_Backtab;
        press.text.clear();
    }
    return press;
}

std::optional<Qt::MouseButton> parseButton(const QJsonValue &value, QString *error)
{
    // Only a missing value means left. A null or a number reads as an empty name and is refused
    // below.
    if (value.isUndefined())
        return Qt::LeftButton;
    const QString name = value.toString();
    if (name == u"left")
        return Qt::LeftButton;
    if (name == u"right")
        return Qt::RightButton;
    if (name == u"middle")
        return Qt::MiddleButton;
    *error = QStringLiteral("button must be \"left\", \"right\" or \"middle\"");
    return std::nullopt;
}

// A missing value means the widget's centre. The widget must not be null, and the point is
// relative to its top left corner.
std::optional<QPoint> parsePoint(const QJsonValue &value, const QWidget *widget, QString *error)
{
    if (value.isUndefined())
        return widget->rect().center();
    const QJsonObject at = value.toObject();
    const QJsonValue x = at.value(QLatin1String("x"));
    const QJsonValue y = at.value(QLatin1String("y"));
    // toInt gives 0 for a number that isn't a whole int, so 2.5 is compared with 0 and refused
    // instead of being rounded.
    const auto whole = [](const QJsonValue &v) { return v.isDouble() && v.toDouble() == double(v.toInt()); };
    if (!value.isObject() || !whole(x) || !whole(y)) {
        *error = QStringLiteral("at must be {\"x\": n, \"y\": n} in whole pixels");
        return std::nullopt;
    }
    const QPoint point(x.toInt(), y.toInt());
    // The far edges are outside: a widget 100 wide takes x from 0 to 99.
    if (!widget->rect().contains(point)) {
        *error = QStringLiteral("at (%1, %2) is outside the widget (%3x%4)")
                     .arg(point.x())
                     .arg(point.y())
                     .arg(widget->width())
                     .arg(widget->height());
        return std::nullopt;
    }
    return point;
}

void pressKey(QWidget *target, const KeyPress &key)
{
    const QPointer<QWidget> widget(target);
    post([widget, key] {
        if (!widget)
            return;
        // Key events go to the window, and Qt hands them to whichever widget has the focus. A
        // target that takes no focus is left alone, and the focused widget of its window gets the
        // key.
        if (!widget->hasFocus() && widget->focusPolicy() != Qt::NoFocus)
            widget->setFocus(Qt::OtherFocusReason);
        QWindow *window = windowOf(widget);
        if (!window)
            return;
        qt_handleKeyEvent(window, QEvent::KeyPress, key.key, key.modifiers, key.text, false, 1);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key.key, key.modifiers, key.text, false, 1);
    });
}

void click(const Target &target, Qt::MouseButton button, bool doubleClick)
{
    post([target, button, doubleClick] {
        if (!target.widget)
            return;
        // The pointer arrives before the press, so the widget gets its enter and hover handling
        // first, as with a real mouse.
        mouseAt(target, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        mouseAt(target, QEvent::MouseButtonPress, button, button);
        mouseAt(target, QEvent::MouseButtonRelease, Qt::NoButton, button);
        // The first click may have destroyed the widget, hence the second check. The two presses
        // are 2 ms apart on the clock, which Qt takes for a double click.
        if (doubleClick && target.widget) {
            mouseAt(target, QEvent::MouseButtonPress, button, button);
            mouseAt(target, QEvent::MouseButtonRelease, Qt::NoButton, button);
        }
        // If one click presses at 2 and releases at 3, the clock goes to 1003 and the next click
        // presses at 1005, too late to pair with the first.
        nextTimestamp(1000);
    });
}

void hover(const Target &target)
{
    post([target] {
        if (target.widget)
            mouseAt(target, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    });
}

// Notches may be negative; a positive notchesY scrolls up, as Qt counts it. One notch is 120 units
// of wheel angle.
void wheel(const Target &target, int notchesX, int notchesY)
{
    post([target, notchesX, notchesY] {
        if (!target.widget)
            return;
        mouseAt(target, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        if (!target.widget)
            return;
        // Starts at the innermost child under the point, or at the target itself when no child is
        // there.
        QWidget *under = target.widget->childAt(target.point);
        deliverWheel(under ? under : target.widget.data(), target.widget->mapToGlobal(target.point),
                     QPoint(notchesX * 120, notchesY * 120));
    });
}

// Both widgets must exist at the call, since their positions are read now. Afterwards only the
// source widget matters: if it goes away, the remaining steps do nothing.
void drag(const Target &from, const Target &to, int steps)
{
    auto plan = std::make_shared<const DragPlan>(
        DragPlan{from.widget, from.widget->mapToGlobal(from.point), to.widget->mapToGlobal(to.point), steps});
    post([plan] { dragStep(plan, 0); });
}

} // namespace automation
