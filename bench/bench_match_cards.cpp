// My matches' grid: 1,000 match cards (the game's picture card with its badge, title, date and
// status chip, four to a row over the list spine) and a bare QListView of the same rows with
// Qt's default delegate, scrolled from one end to the other in the same number of steps, a
// frame of each in turn, each frame a synchronous repaint of the whole viewport. The counters
// give each one's median and 99th percentile frame time and their ratios (cards / bare).

#include "components/lists/keyed_list_view.h"
#include "components/style/app_icons.h"
#include "components/style/app_theme.h"
#include "screens/browse/match_card_wrap.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMatches = 1000;
constexpr int kSteps = 400;

QList<MatchWithGame> matches()
{
    static const QStringList games{"Rocket League", "Fall Guys", "Counter-Strike 2", "Apex Legends", "Overwatch 2"};
    const PlatformId platforms[]
        = {PlatformId::pc, PlatformId::playstation5, PlatformId::switch1, PlatformId::xboxSeries, PlatformId::mobile};
    QList<MatchWithGame> rows;
    for (int i = 0; i < kMatches; ++i) {
        MatchWithGame row;
        row.match.id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
        row.match.title = QStringLiteral("Squad night %1").arg(i + 1);
        row.match.platform = platforms[i % 5];
        row.match.status = MatchStatus(i % 4);
        row.match.date = QDateTime(QDate(2027, 3, 20), QTime(21, 30)).addSecs(-3600LL * i);
        row.game.id = QStringLiteral("g%1").arg(i % games.size());
        row.game.name = games.at(i % games.size());
        rows << row;
    }
    return rows;
}

struct Frames {
    std::vector<double> milliseconds;

    double at(double fraction)
    {
        std::sort(milliseconds.begin(), milliseconds.end());
        return milliseconds[std::min(milliseconds.size() - 1, std::size_t(fraction * double(milliseconds.size())))];
    }
};

void scrollFrames(benchmark::State &state)
{
    initStyleResources();
    applyAppTheme(*qApp);
    MatchCardWrap cards(nullptr);
    cards.setMatches(matches());
    QListView bare;
    bare.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    bare.setModel(const_cast<MatchCardModel *>(&cards.model()));
    for (QListView *view : {static_cast<QListView *>(&cards), &bare}) {
        view->resize(1100, 720);
        view->show();
    }
    // Both laid out whole before the first frame.
    for (int settle = 0;
         settle < 400 && (cards.verticalScrollBar()->maximum() == 0 || bare.verticalScrollBar()->maximum() == 0);
         ++settle)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (cards.verticalScrollBar()->maximum() == 0) {
        state.SkipWithError("the cards were not laid out");
        return;
    }

    Frames cardFrames;
    Frames bareFrames;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        for (int step = 0; step <= kSteps; ++step) {
            for (QListView *view : {static_cast<QListView *>(&cards), &bare}) {
                QScrollBar *bar = view->verticalScrollBar();
                const qint64 start = timer.nsecsElapsed();
                bar->setValue(int(qint64(bar->maximum()) * step / kSteps));
                view->viewport()->repaint();
                const double frame = double(timer.nsecsElapsed() - start) / 1e6;
                (view == &bare ? bareFrames : cardFrames).milliseconds.push_back(frame);
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    const double cardMedian = cardFrames.at(0.5);
    const double cardP99 = cardFrames.at(0.99);
    const double bareMedian = bareFrames.at(0.5);
    const double bareP99 = bareFrames.at(0.99);
    state.counters["cards_p50_ms"] = cardMedian;
    state.counters["cards_p99_ms"] = cardP99;
    state.counters["bare_p50_ms"] = bareMedian;
    state.counters["bare_p99_ms"] = bareP99;
    state.counters["ratio_p50"] = bareMedian > 0 ? cardMedian / bareMedian : 0;
    state.counters["ratio_p99"] = bareP99 > 0 ? cardP99 / bareP99 : 0;
}

} // namespace

BENCHMARK(scrollFrames)
    ->Name("match_cards_scroll/1000_matches/cards_beside_bare")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
