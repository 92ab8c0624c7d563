/*
 * Turns matches into painted tiles of two fixed heights and makes the list as tall as their sum.
 * setMatches() fills the model and then sets the height. The delegate works in two steps:
 * layOutRow() cuts the texts to the width, and paintRow() draws them. Layouts are kept between
 * paints, so a change of language or clock must go through relayOut(). The delegate and
 * contentHeight() use the same tile heights and must go on agreeing, or tiles would be cut off at
 * the bottom.
 */
#include "screens/games/match_tile_list.h"

#include "components/i18n/language_follower.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "i18n/date_patterns.h"
#include "models/platform_catalogue.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace {

constexpr QRgb kBorder = 0x2900F0FF; // cyan at 16 %
constexpr QRgb kAccent = 0x5900F0FF; // cyan at 35 %
constexpr QRgb kFuture = 0xFF9FFBFF;
constexpr QRgb kRunning = 0xFF8EFFEC;
constexpr qreal kRadius = 14;
constexpr int kAccentWidth = 4;
constexpr int kMark = 44;
constexpr int kPadX = 16;
constexpr int kTitleFont = 18;
constexpr int kDescriptionFont = 13;
constexpr int kFutureFont = 14;
constexpr int kRunningFont = 15;
constexpr int kClock = 14;

// What layOutRow() works out for one row: texts already cut to the width, and whether the match
// lies ahead, which picks the font and colour of the time line.
struct MatchTileLayout : RowLayout {
    QString title;
    QString description;
    QString time;
    bool future = false;
};

QFont titleFont()
{
    return style::bodyFont(kTitleFont, QFont::Bold);
}

QFont descriptionFont()
{
    return style::bodyFont(kDescriptionFont);
}

QFont timeFont(bool future)
{
    return future ? style::bodyFont(kFutureFont, QFont::DemiBold) : style::bodyFont(kRunningFont);
}

} // namespace

// Lays out and paints one tile. The platform picks the mark, which is the same on every tile, and
// m_now decides which matches are still to come.
class MatchTileDelegate : public KeyedRowDelegate<MatchTileModel, MatchTileLayout>
{
public:
    MatchTileDelegate(const MatchTileModel *model, int platform, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_platform(platform)
        , m_now([] { return QDateTime::currentDateTime(); })
    {
    }

    // Layouts already made keep their old time text, so the caller has to drop them, as
    // MatchTileList::setClock() does.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

protected:
    MatchTileLayout layOutRow(const MatchTile &match, int width, const QStyleOptionViewItem &) const override
    {
        MatchTileLayout layout;
        const bool described = !match.description.isEmpty();
        layout.size = QSize(width, described ? MatchTileList::kTallTile : MatchTileList::kShortTile);
        // What the accent bar, the mark and three paddings leave: before the mark, after it and at
        // the right edge. A width of 400 gives 400 - 4 - 48 - 44 = 304. The floor of 1 keeps a
        // very narrow list from asking for a negative width.
        const qreal text = qMax(1, width - kAccentWidth - 3 * kPadX - kMark);
        layout.title = QFontMetricsF(titleFont()).elidedText(displayText(match.title), Qt::ElideRight, text);
        // The description has a single line, so its line breaks become spaces before it is cut.
        if (described)
            layout.description
                = QFontMetricsF(descriptionFont())
                      .elidedText(displayText(match.description).replace(u'\n', u' '), Qt::ElideRight, text);
        // A missing date, or one equal to now, counts as running. timeText() makes the same test,
        // so that the colour and the words agree.
        layout.future = match.date.isValid() && match.date > m_now();
        layout.time = MatchTileList::timeText(match.date, m_now());
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const MatchTile &,
                  const MatchTileLayout &layout) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its outline, so moving in by half a pixel lets the 1 px border fill
        // whole pixels inside the row.
        const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool highlighted = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
        painter->setPen(QPen(highlighted ? style::withOpacity(style::colour::white, 0.6) : QColor::fromRgba(kBorder),
                             highlighted ? 1.5 : 1));
        painter->setBrush(style::withOpacity(style::colour::black, 0.25));
        painter->drawRoundedRect(box, kRadius, kRadius);
        // The accent bar along the left edge, inside the rounded corners.
        QPainterPath clip;
        clip.addRoundedRect(box, kRadius, kRadius);
        painter->setClipPath(clip);
        painter->fillRect(QRectF(box.left(), box.top(), kAccentWidth, box.height()), QColor::fromRgba(kAccent));
        painter->setClipping(false);

        const qreal left = box.left() + kAccentWidth + kPadX;
        const QPixmap mark
            = tintedSvg(platformInfoForRawgId(m_platform).svgAsset, QSize(kMark, kMark),
                        style::withOpacity(style::colour::white, 0.7), painter->device()->devicePixelRatioF());
        // Turns device pixels into logical ones: at a ratio of 2, a pixmap 88 pixels wide counts
        // as 44 and fills the mark's box without an offset.
        const QSizeF markSize = QSizeF(mark.size()) / mark.devicePixelRatio();
        painter->drawPixmap(QPointF(left + (kMark - markSize.width()) / 2, box.center().y() - markSize.height() / 2),
                            mark);

        const qreal textLeft = left + kMark + kPadX;
        const qreal textWidth = box.right() - kPadX - textLeft;
        const QFontMetricsF title(titleFont());
        const QFontMetricsF description(descriptionFont());
        const QFontMetricsF time(timeFont(layout.future));
        // The block's height is summed first so that it can be centred. Lines of 22, 16 and 17
        // give 22 + 6 + 17 + 4 + 16 = 65, so y starts 32.5 above the centre. The gaps of 4 and 6
        // must match the steps of y below.
        qreal height = title.height() + 6 + qMax<qreal>(kClock, time.height());
        if (!layout.description.isEmpty())
            height += 4 + description.height();
        qreal y = box.center().y() - height / 2;
        painter->setFont(titleFont());
        painter->setPen(QColor::fromRgba(style::colour::white));
        painter->drawText(QRectF(textLeft, y, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          layout.title);
        y += title.height();
        if (!layout.description.isEmpty()) {
            y += 4;
            painter->setFont(descriptionFont());
            painter->setPen(style::withOpacity(style::colour::white, 0.7));
            painter->drawText(QRectF(textLeft, y, textWidth, description.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              layout.description);
            y += description.height();
        }
        y += 6;
        // The taller of icon and text sets the line, and the icon is centred in it: a line of 18
        // puts the icon of 14 down by 2.
        const qreal line = qMax<qreal>(kClock, time.height());
        const QColor colour = QColor::fromRgba(layout.future ? kFuture : kRunning);
        paintIcon(*painter, QRectF(textLeft, y + (line - kClock) / 2, kClock, kClock), AppIcon::schedule, colour);
        painter->setFont(timeFont(layout.future));
        painter->setPen(colour);
        painter->drawText(QRectF(textLeft + kClock + 6, y, textWidth - kClock - 6, line),
                          Qt::AlignLeft | Qt::AlignVCenter, layout.time);
        painter->restore();
    }

private:
    int m_platform;
    std::function<QDateTime()> m_now;
};

// Reads the system clock itself, as this static function has no delegate whose clock it could ask.
QString MatchTileRows::accessibleText(const MatchTile &tile)
{
    return tile.title + QStringLiteral(", ") + MatchTileList::timeText(tile.date, QDateTime::currentDateTime());
}

// The two instants are compared as they are, and the date becomes local time only for display. In
// English a coming match would read like "Sat, 7 Mar · 18:30".
QString MatchTileList::timeText(const QDateTime &date, const QDateTime &now)
{
    if (date.isValid() && date > now) {
        const AppLocale language = appTexts().language();
        const QDateTime local = date.toLocalTime();
        return formatDatePattern(local, u"EEE, d MMM", language) + QStringLiteral(" · ")
            + formatDatePattern(local, u"HH:mm", language);
    }
    return appTexts().match().status().running();
}

MatchTileList::MatchTileList(int platform, QWidget *parent)
    : KeyedListView(parent)
    , m_model(new MatchTileModel(this))
{
    setObjectName(QStringLiteral("match_tiles"));
    setModel(m_model);
    m_delegate = new MatchTileDelegate(m_model, platform, this);
    setRowDelegate(m_delegate);
    // The view pads an item on its sides, so the halves of two neighbours make the 12 between
    // tiles. contentHeight() counts one whole gap per tile to match.
    setSpacing(kGap / 2);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setCursor(Qt::PointingHandCursor);
    followLanguage(this, [this] { relayOut(); });
}

// A repeated id is skipped, so the model's keys stay unique and the first match keeps its place:
// ids a, b, a give two tiles.
void MatchTileList::setMatches(const QList<Match> &matches)
{
    QSet<QString> keys;
    QList<MatchTile> shown;
    shown.reserve(matches.size());
    for (const Match &match : matches) {
        if (keys.contains(match.id))
            continue;
        keys.insert(match.id);
        shown << MatchTile::of(match);
    }
    m_model->setRows(std::move(shown));
    // Comes after setRows(), because the height is counted from the model's rows.
    setFixedHeight(contentHeight());
}

void MatchTileList::setClock(std::function<QDateTime()> now)
{
    m_delegate->setClock(std::move(now));
    relayOut();
}

// The kept layouts go first, or the new pass would find the old texts again. The repaint is asked
// for as well, since new texts may leave the tile sizes unchanged.
void MatchTileList::relayOut()
{
    m_delegate->forgetLayouts();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// Without a frame, one tile with a description and one without give 87 + 12 + 69 + 12 = 180. No
// tiles give the frame alone.
int MatchTileList::contentHeight() const
{
    int height = 2 * frameWidth();
    for (const MatchTile &match : m_model->rows())
        height += (match.description.isEmpty() ? kShortTile : kTallTile) + kGap;
    return height;
}

QSize MatchTileList::sizeHint() const
{
    return {KeyedListView::sizeHint().width(), contentHeight()};
}

// The width may shrink to nothing, but the height is held, as tiles squeezed out of sight could
// not be reached by a scroll bar.
QSize MatchTileList::minimumSizeHint() const
{
    return {0, contentHeight()};
}
