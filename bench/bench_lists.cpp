// The list spine. First, a new list of 10,050 chat-like rows, 50 new at the head, applied to a
// keyed model showing the 10,000 before them: the model alone, and the model shown in a view
// (the diff, the view's layout of all rows from its kept measures and the rows kept in place).
// The reference is the floor of any keyed diff: a hash of the new list's keys.
//
// Then frames: a list of 10,000 painted rows (wrapped text in an outlined bubble, laid out
// once per row) and a bare QListView of the same rows with Qt's default delegate, scrolled from
// one end to the other in the same number of steps, a frame of each in turn, each frame a
// synchronous repaint of the whole viewport. The counters give each one's median and 99th
// percentile frame time and their ratios (painted / bare).

#include "components/lists/keyed_list_model.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "support/widgets/scroll_frames.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>

namespace {

struct Message {
    QString id;
    QString creator;
    QString content;
    qint64 date = 0;
    int status = 0;

    bool operator==(const Message &) const = default;
};

struct Messages {
    static QString key(const Message &row) { return row.id; }
    static QString accessibleText(const Message &row) { return row.content; }
};

using MessageModel = KeyedListModel<Message, Messages>;

Message message(int i)
{
    static const QStringList texts{
        QStringLiteral("gg"),
        QStringLiteral("Are you still up for ranked tonight? I can host from 21:00."),
        QStringLiteral("I moved the match to Saturday, the lobby is open for everyone who joined last time, bring "
                       "a headset because the LAN voice is on and we will sort out teams at the start."),
        QStringLiteral("ok, see you there"),
    };
    const int kind = (i % 4 + 4) % 4; // the new rows have negative numbers
    return {QStringLiteral("m%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("u%1").arg(kind % 2),
            texts[kind] + QStringLiteral(" #") + QString::number(i), 1714500000000 + i * 1000LL, 1};
}

QList<Message> messages(int first, int count)
{
    QList<Message> list;
    list.reserve(count);
    for (int i = first; i < first + count; ++i)
        list.append(message(i));
    return list;
}

struct BubbleLayout : RowLayout {
    QRect bubble;
    QRect text;
    QRect time;
    QString timeText;
};

// A chat bubble as the message list draws one: at most 75 % of the width, right or left by
// sender, an outline, the wrapped text and the time under it.
class BubbleDelegate : public KeyedRowDelegate<MessageModel, BubbleLayout>
{
public:
    using KeyedRowDelegate::KeyedRowDelegate;

protected:
    BubbleLayout layOutRow(const Message &row, int width, const QStyleOptionViewItem &option) const override
    {
        const QFontMetrics metrics(option.font);
        BubbleLayout layout;
        const int maxText = qMax(40, width * 3 / 4 - 20);
        layout.text = metrics.boundingRect(QRect(0, 0, maxText, 100000), Qt::TextWordWrap, row.content);
        layout.timeText
            = QStringLiteral("%1:%2").arg(row.date / 3600000 % 24).arg(row.date / 60000 % 60, 2, 10, QLatin1Char('0'));
        const QSize time = metrics.size(0, layout.timeText);
        const int bubbleWidth = qMax(layout.text.width(), time.width()) + 20;
        const int bubbleHeight = layout.text.height() + time.height() + 24;
        const bool own = row.creator == QLatin1String("u0");
        layout.bubble = QRect(own ? width - bubbleWidth - 10 : 10, 2, bubbleWidth, bubbleHeight);
        layout.text.moveTopLeft(layout.bubble.topLeft() + QPoint(10, 10));
        layout.time = QRect(QPoint(layout.bubble.right() - 10 - time.width(), layout.text.bottom() + 4), time);
        layout.size = QSize(width, bubbleHeight + 12);
        return layout;
    }
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const Message &row,
                  const BubbleLayout &layout) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(option.rect.topLeft());
        painter->setPen(QColor(33, 150, 243, 128));
        painter->drawRoundedRect(QRectF(layout.bubble).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        painter->setPen(Qt::white);
        painter->drawText(layout.text, Qt::TextWordWrap, row.content);
        painter->setPen(QColor(255, 255, 255, 153));
        painter->drawText(layout.time, 0, layout.timeText);
        painter->restore();
    }
};

constexpr int kShown = 10000;
constexpr int kNew = 50;

void diffReference(benchmark::State &state)
{
    const QList<Message> after = messages(-kNew, kShown + kNew);
    for (auto _ : state) {
        QSet<QString> keys;
        keys.reserve(after.size());
        for (const Message &row : after)
            keys.insert(Messages::key(row));
        benchmark::DoNotOptimize(keys);
    }
}

void diffModel(benchmark::State &state)
{
    const QList<Message> before = messages(0, kShown);
    const QList<Message> after = messages(-kNew, kShown + kNew);
    MessageModel model;
    for (auto _ : state) {
        state.PauseTiming();
        model.setRows(before);
        state.ResumeTiming();
        model.setRows(after);
        if (model.rowCount() != kShown + kNew) {
            state.SkipWithError("the new list was not applied");
            break;
        }
    }
}

void diffInView(benchmark::State &state)
{
    const QList<Message> before = messages(0, kShown);
    const QList<Message> after = messages(-kNew, kShown + kNew);
    MessageModel model;
    KeyedListView view;
    BubbleDelegate delegate(&model);
    view.setModel(&model);
    view.setRowDelegate(&delegate);
    view.resize(480, 720);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        model.setRows(before);
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        state.ResumeTiming();
        model.setRows(after);
        if (model.rowCount() != kShown + kNew) {
            state.SkipWithError("the new list was not applied");
            break;
        }
    }
}

void scrollFrames(benchmark::State &state)
{
    constexpr int kSteps = 400;
    const QList<Message> rows = messages(0, kShown);
    MessageModel model;
    model.setRows(rows);
    KeyedListView painted;
    BubbleDelegate delegate(&model);
    painted.setModel(&model);
    painted.setRowDelegate(&delegate);
    QListView bare;
    bare.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    bare.setModel(&model);
    for (QListView *view : {static_cast<QListView *>(&painted), &bare}) {
        view->resize(480, 720);
        view->show();
    }
    benchframes::settle(painted, bare, 200);

    benchframes::Frames paintedFrames;
    benchframes::Frames bareFrames;
    benchframes::scrollInTurn(state, painted, bare, kSteps, paintedFrames, bareFrames);
    benchframes::writeCounters(state, "painted", paintedFrames, bareFrames);
}

} // namespace

BENCHMARK(diffReference)->Name("list_diff/prepend_50_to_10000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(diffModel)->Name("list_diff/prepend_50_to_10000/model")->Unit(benchmark::kMicrosecond);
BENCHMARK(diffInView)->Name("list_diff/prepend_50_to_10000/shown_in_a_view")->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollFrames)
    ->Name("list_scroll/10000_rows/painted_beside_bare")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
