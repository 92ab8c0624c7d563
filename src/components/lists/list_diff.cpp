#include "components/lists/list_diff.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Which entries of the sequence make a longest strictly increasing run (not necessarily
// contiguous): those rows keep their order, every other one moves.
std::vector<bool> longestIncreasing(const std::vector<int> &values)
{
    std::vector<int> tails; // index into values of the smallest tail of each run length
    std::vector<int> previous(values.size(), -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](int index, int value) { return values[index] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(int(i));
        else
            *at = int(i);
    }
    std::vector<bool> kept(values.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i])
        kept[i] = true;
    return kept;
}

} // namespace

std::optional<ListDiff> diffKeys(const QList<QString> &before, const QList<QString> &after, QString *duplicate,
                                 int maxMoves)
{
    // Each key's row in the new list, plus one (a new entry holds 0).
    QHash<QString, int> newIndex;
    newIndex.reserve(after.size());
    for (int i = 0; i < after.size(); ++i) {
        int &slot = newIndex[after[i]];
        if (slot != 0) {
            if (duplicate)
                *duplicate = after[i];
            return std::nullopt;
        }
        slot = i + 1;
    }

    ListDiff diff;
    const int oldSize = int(before.size());
    const int newSize = int(after.size());
    int head = 0;
    while (head < oldSize && head < newSize && before[head] == after[head])
        ++head;
    int tail = 0;
    while (tail < oldSize - head && tail < newSize - head && before[oldSize - 1 - tail] == after[newSize - 1 - tail])
        ++tail;
    const int oldEnd = oldSize - tail;
    const int newEnd = newSize - tail;
    if (head == oldEnd && head == newEnd)
        return diff;

    // Removals, from the last run back, so that each run's position is its first one. The
    // rows kept between the matched ends go to `kept` as their places in the new list.
    std::vector<int> kept;
    QSet<QString> oldMiddle;
    oldMiddle.reserve(oldEnd - head);
    for (int i = head; i < oldEnd; ++i) {
        oldMiddle.insert(before[i]);
        const auto found = newIndex.constFind(before[i]);
        if (found != newIndex.cend())
            kept.push_back(found.value() - 1);
    }
    for (int i = oldEnd - 1; i >= head;) {
        if (newIndex.contains(before[i])) {
            --i;
            continue;
        }
        int first = i;
        while (first - 1 >= head && !newIndex.contains(before[first - 1]))
            --first;
        diff.edits.push_back({ListEdit::remove, first, i - first + 1, 0, 0});
        i = first - 1;
    }

    // Moves: the kept rows outside a longest run that already has the new order.
    const std::vector<bool> inOrder = longestIncreasing(kept);
    const int moves = int(std::count(inOrder.begin(), inOrder.end(), false));
    if (moves > maxMoves) {
        diff.reorder = true;
        const int keptEnd = head + int(kept.size()) + tail;
        diff.order.resize(keptEnd);
        for (int i = 0; i < keptEnd; ++i)
            diff.order[i] = i;
        std::vector<int> byTarget(kept.size());
        for (std::size_t j = 0; j < kept.size(); ++j)
            byTarget[j] = int(j);
        std::sort(byTarget.begin(), byTarget.end(), [&kept](int a, int b) { return kept[a] < kept[b]; });
        for (std::size_t j = 0; j < byTarget.size(); ++j)
            diff.order[head + int(j)] = head + byTarget[j];
    } else if (moves > 0) {
        // Each moved row, in the new order, goes right after the row that precedes it there;
        // once all have moved the kept rows stand in the new order.
        std::vector<int> current = kept; // the kept rows as they stand, by their new index
        std::vector<int> target = kept;
        std::sort(target.begin(), target.end());
        QSet<int> stays;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (inOrder[j])
                stays.insert(kept[j]);
        }
        const auto positionOf
            = [&current](int value) { return int(std::find(current.begin(), current.end(), value) - current.begin()); };
        for (std::size_t j = 0; j < target.size(); ++j) {
            if (stays.contains(target[j]))
                continue;
            const int from = positionOf(target[j]);
            const int after = j == 0 ? -1 : positionOf(target[j - 1]);
            const int to = from > after ? after + 1 : after;
            if (from == to)
                continue;
            current.erase(current.begin() + from);
            current.insert(current.begin() + to, target[j]);
            diff.edits.push_back({ListEdit::move, head + from, 1, head + to, 0});
        }
    }

    // Inserts, in runs, at their places in the new list.
    for (int i = head; i < newEnd;) {
        if (oldMiddle.contains(after[i])) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < newEnd && !oldMiddle.contains(after[end]))
            ++end;
        diff.edits.push_back({ListEdit::insert, i, end - i, 0, i});
        i = end;
    }
    return diff;
}
