#pragma once

// The Tab chain of a page as a keyboard user walks it: Tab pressed where the focus is, the
// control that has it after each press, and a check that the walk follows the reading order
// of the page (top to bottom; on one line, or in a column further right, left to right).

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace tabchain {

struct Stop {
    QPointer<QWidget> widget;
    QString name; // as a screen reader says it; the object name when it has none
    QRect rect; // in the page's coordinates
};

inline QString spokenName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    // A list says its current row: the stop is the row, or the button inside it that has the keyboard.
    for (int depth = 0; accessible && depth < 4; ++depth) {
        QAccessibleInterface *inner = accessible->focusChild();
        if (!inner || inner == accessible)
            break;
        accessible = inner;
        name = accessible->text(QAccessible::Name);
    }
    return name.isEmpty() ? widget->objectName() : name;
}

inline Stop stopAt(QWidget *page, QWidget *widget)
{
    return {widget, spokenName(widget), QRect(widget->mapTo(page, QPoint(0, 0)), widget->size())};
}

// Presses Tab (Shift+Tab when backwards) from `start`, which takes the focus first, until the
// focus comes back to it, leaves the page, or `limit` presses are made. The stops, `start` first.
inline QList<Stop> walk(QWidget *page, QWidget *start, int limit = 60, bool backwards = false)
{
    QList<Stop> stops;
    start->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    QWidget *at = QApplication::focusWidget();
    if (!at)
        return stops;
    stops << stopAt(page, at);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(at, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        if (!next || !page->isAncestorOf(next))
            break;
        // A list's inner stops (the buttons of its current row) keep the widget: the name moves.
        const Stop stop = stopAt(page, next);
        if (next == start && stop.name == stops.constFirst().name)
            break;
        stops << stop;
        at = next;
    }
    return stops;
}

inline QStringList names(const QList<Stop> &stops)
{
    QStringList out;
    for (const Stop &stop : stops)
        out << stop.name;
    return out;
}

// Whether `b` comes after `a` when the page is read: below it, or further right (on its line,
// or in a column of its own).
inline bool readsAfter(const QRect &a, const QRect &b, int tolerance = 4)
{
    return b.top() >= a.bottom() - tolerance || b.left() >= a.right() - tolerance;
}

// The steps of the round that go back against the reading order, as "from -> to", the step
// from the last stop back to the first included. A round that follows the reading order has
// one: the wrap from the end of the page back to its top.
inline QStringList readingOrderBreaks(const QList<Stop> &stops)
{
    QStringList breaks;
    const qsizetype count = stops.size();
    for (qsizetype i = 0; count > 1 && i < count; ++i) {
        const Stop &from = stops.at(i);
        const Stop &to = stops.at((i + 1) % count);
        if (!readsAfter(from.rect, to.rect))
            breaks << from.name + QStringLiteral(" -> ") + to.name;
    }
    return breaks;
}

} // namespace tabchain
