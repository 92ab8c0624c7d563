// My matches' grid: 1,000 match cards (the game's picture card with its badge, title, date and
// status chip, four to a row over the list spine) and a bare QListView of the same rows with
// Qt's default delegate, scrolled from one end to the other in the same number of steps, a
// frame of each in turn, each frame a synchronous repaint of the whole viewport. The counters
// give each one's median and 99th percentile frame time and their ratios (cards / bare).

#include "components/lists/keyed_list_view.h"
#include "components/style/app_icons.h"
#include "components/style/app_theme.h"
#include "screens/browse/match_card_wrap.h"
#include "support/widgets/scroll_frames.h"

#include <benchmark/benchmark.h>

#include <QApplication>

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
    if (!benchframes::settle(cards, bare, 400)) {
        state.SkipWithError("the cards were not laid out");
        return;
    }

    benchframes::Frames cardFrames;
    benchframes::Frames bareFrames;
    benchframes::scrollInTurn(state, cards, bare, kSteps, cardFrames, bareFrames);
    benchframes::writeCounters(state, "cards", cardFrames, bareFrames);
}

} // namespace

BENCHMARK(scrollFrames)
    ->Name("match_cards_scroll/1000_matches/cards_beside_bare")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
