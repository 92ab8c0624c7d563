#pragma once

// Frame times of a list scrolled beside a bare QListView of the same rows: each frame a
// synchronous repaint of the whole viewport, the figures the median and 99th percentile of each
// and their ratios (list / bare).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

namespace benchframes {

struct Frames {
    std::vector<double> milliseconds;

    double at(double fraction)
    {
        std::sort(milliseconds.begin(), milliseconds.end());
        if (milliseconds.empty())
            return 0;
        return milliseconds[std::min(milliseconds.size() - 1, std::size_t(fraction * double(milliseconds.size())))];
    }
};

// Both laid out whole before the first frame; false when the list still has nothing to scroll.
inline bool settle(QListView &list, QListView &bare, int rounds)
{
    for (int round = 0;
         round < rounds && (list.verticalScrollBar()->maximum() == 0 || bare.verticalScrollBar()->maximum() == 0);
         ++round)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return list.verticalScrollBar()->maximum() != 0;
}

// Both scrolled from one end to the other in the same number of steps, a frame of each in turn.
inline void scrollInTurn(benchmark::State &state, QListView &list, QListView &bare, int steps, Frames &listFrames,
                         Frames &bareFrames)
{
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        for (int step = 0; step <= steps; ++step) {
            for (QListView *view : {&list, &bare}) {
                QScrollBar *bar = view->verticalScrollBar();
                const qint64 start = timer.nsecsElapsed();
                bar->setValue(int(qint64(bar->maximum()) * step / steps));
                view->viewport()->repaint();
                const double frame = double(timer.nsecsElapsed() - start) / 1e6;
                (view == &bare ? bareFrames : listFrames).milliseconds.push_back(frame);
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// "<name>_p50_ms", "<name>_p99_ms", "bare_p50_ms", "bare_p99_ms", "ratio_p50" and "ratio_p99".
inline void writeCounters(benchmark::State &state, const std::string &name, Frames &listFrames, Frames &bareFrames)
{
    const double listMedian = listFrames.at(0.5);
    const double listP99 = listFrames.at(0.99);
    const double bareMedian = bareFrames.at(0.5);
    const double bareP99 = bareFrames.at(0.99);
    state.counters[name + "_p50_ms"] = listMedian;
    state.counters[name + "_p99_ms"] = listP99;
    state.counters["bare_p50_ms"] = bareMedian;
    state.counters["bare_p99_ms"] = bareP99;
    state.counters["ratio_p50"] = bareMedian > 0 ? listMedian / bareMedian : 0;
    state.counters["ratio_p99"] = bareP99 > 0 ? listP99 / bareP99 : 0;
}

} // namespace benchframes
