#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// A place inside a painted row that answers a click on its own: a link, "Show more", an
// avatar, a button. `id` is the delegate's own number for it; `value` what it carries (a
// link's address), if anything. An area with a `name` is a control of its own: Tab reaches it
// inside its row, Enter presses it, and a screen reader meets it as a button of that name.
struct HitArea {
    int id = 0;
    QRect rect; // in the row's coordinates, its top-left at 0, 0
    QString value;
    QString name;
};

// What a painting delegate measures once per row and width: the row's size, its hit areas and
// whatever its painting needs (a delegate extends it).
struct RowLayout {
    QSize size;
    std::vector<HitArea> hitAreas;

    virtual ~RowLayout() = default;
    const HitArea *hitAreaAt(QPoint point) const;
};
