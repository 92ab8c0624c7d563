#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The steps that turn a shown list of keys into a new one, each given in the positions of
// the list as it stands when the step is applied (so a model can apply them one by one
// between its begin and end calls). Removals come first, then moves, then inserts; a row
// kept in place gets no step, and whether its value changed is the caller's to check.
struct ListEdit {
    enum Kind { remove, move, insert };
    Kind kind = remove;
    int first = 0; // remove and insert: the first row; move: the row moved
    int count = 0; // remove and insert: how many rows; move: 1
    int to = 0; // move: the position the row takes once moved (after it left its place)
    int source = 0; // insert: the first row of the new list that is put in
};

struct ListDiff {
    std::vector<ListEdit> edits;
    // Too many moves to send one by one: the kept rows are reordered in one layout change
    // after the removals, and `edits` holds no moves.
    bool reorder = false;
    // For a reorder: the position in the list after the removals of each kept row, in the
    // new order (row i of the reordered list was row order[i]).
    std::vector<int> order;
};

// The diff of two lists of keys, or nothing when a key stands twice in the new list (that key
// in `duplicate`). Rows before and after the first and last difference are matched at once, so
// a list that grows at one end costs one pass over the keys; moves are kept to the rows outside
// a longest run of rows that keep their order, and more than `maxMoves` of them make a reorder.
std::optional<ListDiff> diffKeys(const QList<QString> &before, const QList<QString> &after, QString *duplicate,
                                 int maxMoves = 64);
