/*
 * Shows one platform's games as a horizontal row of cards with a match count under each picture,
 * moved by two chevrons or by direct scrolling. setGames() fills the model, and GameCountDelegate
 * paints its rows with pictures from GameImages, whose changed signal repaints the view. When a
 * scroll comes to rest, reported by the animation or by a settle timer, scrollEnded() checks
 * whether the end is near and asks the bloc for more. The widget and the delegate take their sizes
 * from the same static functions of the width, so row and cards agree.
 */
#include "screens/home/platform_games_carousel.h"

#include "blocs/games/player_games_bloc.h"
#include "components/buttons/hover_icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/keyed_row_delegate.h"
#include "components/media/game_images.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "models/platform_catalogue.h"
#include "platform/app_log.h"
#include "services/rawg_service.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr QRgb kCountColour = 0xFFB4A5D0;
constexpr int kCountFont = 14;
constexpr qreal kBoxRadius = 16;
constexpr qreal kPictureRadius = 12;
constexpr int kCardGap = 6; // each side of a card, inside its third
constexpr int kBoxPadding = 6;
constexpr int kLabelHeight = 30;
constexpr int kButtonInset = 4;

// What layOutRow() works out for a card and paintRow() draws; an empty url stands for a game
// without a picture.
struct GameCountLayout : RowLayout {
    QString url; // cropped
    QString label;
};

QFont countFont()
{
    return style::bodyFont(kCountFont, QFont::DemiBold);
}

class GameCountDelegate : public KeyedRowDelegate<GameCountModel, GameCountLayout>
{
public:
    GameCountDelegate(const GameCountModel *model, GameImages *images, QObject *parent)
        : KeyedRowDelegate(model, parent)
        , m_images(images)
    {
    }

protected:
    // width: the row's, the carousel's whole width.
    GameCountLayout layOutRow(const GameWithMatchCount &game, int width, const QStyleOptionViewItem &) const override
    {
        GameCountLayout layout;
        // The width passed in is the whole row's, so the card's own width has to be derived from
        // it here.
        layout.size = QSize(PlatformGamesCarousel::cardWidth(width), PlatformGamesCarousel::rowHeight(width));
        const QString image = game.background.value_or(QString());
        layout.url = image.isEmpty() ? QString() : cropRawgImageUrl(image);
        layout.label = matchCountLabel(game.count);
        return layout;
    }

    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const GameWithMatchCount &game,
                  const GameCountLayout &layout) const override
    {
        // Pictures are asked for while painting, so a card that is not painted requests none.
        // Until the picture is there the card is drawn with what GameImages has, and its changed
        // signal brings another paint.
        m_images->request(layout.url);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(kCardGap, 0, -kCardGap, 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(style::withOpacity(style::colour::black, 0.45));
        painter->drawRoundedRect(box, kBoxRadius, kBoxRadius);
        const QRectF inner = box.adjusted(kBoxPadding, kBoxPadding, -kBoxPadding, -kBoxPadding);
        // The label strip is taken off the bottom: a row 200 px high leaves 200 - 2 * 6 - 30 = 158
        // px for the picture.
        const QRectF picture(inner.left(), inner.top(), inner.width(), inner.height() - kLabelHeight);
        paintGameImageCard(*painter, picture, kPictureRadius, game.name, m_images->picture(layout.url),
                           m_images->pixmap(layout.url), m_images->fade(layout.url),
                           painter->device()->devicePixelRatioF());
        // Cut at the card's edge, as the label is written in one line.
        const QRectF label(inner.left() + 4, picture.bottom(), inner.width() - 4, kLabelHeight);
        painter->setClipRect(label);
        painter->setFont(countFont());
        painter->setPen(QColor::fromRgba(kCountColour));
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.label);
        // The outline below runs round the whole box and would otherwise be cut to the label's
        // strip.
        painter->setClipping(false);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            painter->setPen(QPen(style::withOpacity(style::colour::white, 0.7), 1.5));
            painter->setBrush(Qt::NoBrush);
            // Set in by 1 px, so the 1.5 px pen, which reaches 0.75 px to either side of the path,
            // stays inside the box.
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), kBoxRadius, kBoxRadius);
        }
        painter->restore();
    }

private:
    GameImages *m_images;
};

} // namespace

// Joins the name and the label that is painted, so a screen reader tells the same count as the
// card.
QString GameCountRows::accessibleText(const GameWithMatchCount &row)
{
    return row.name + QStringLiteral(", ") + matchCountLabel(row.count);
}

// Zero and negative counts share the "no matches" text, 1 takes the singular word, and counts from
// 2 up the plural.
QString matchCountLabel(int count)
{
    const HomeTexts texts = appTexts().home();
    if (count <= 0)
        return texts.noMatches();
    if (count == 1)
        return QStringLiteral("1 ") + texts.match();
    return QString::number(count) + QLatin1Char(' ') + texts.matches();
}

// Takes the row's width, not a card's. The height follows the card's width by a fixed ratio until
// it meets kMinRow or kMaxRow.
int PlatformGamesCarousel::rowHeight(int width)
{
    return qBound(kMinRow, qRound(kRowRatio * cardWidth(width)), kMaxRow);
}

PlatformGamesCarousel::PlatformGamesCarousel(int platform, std::shared_ptr<PlayerGamesBloc> bloc,
                                             std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_bloc(std::move(bloc))
    , m_images(new GameImages(std::move(images), this))
    , m_model(new GameCountModel(this))
    , m_view(new KeyedListView(this))
    , m_failure(new PlainText({}, this))
    , m_back(new HoverIconButton(AppIcon::chevronLeft, this))
    , m_forward(new HoverIconButton(AppIcon::chevronRight, this))
    , m_scroll(new QVariantAnimation(this))
    , m_settle(new QTimer(this))
{
    const QString suffix = QString::number(platform);
    setObjectName(QStringLiteral("platform_carousel_") + suffix);
    m_view->setObjectName(QStringLiteral("platform_games_") + suffix);
    m_back->setObjectName(QStringLiteral("platform_back_") + suffix);
    m_forward->setObjectName(QStringLiteral("platform_forward_") + suffix);
    m_failure->setObjectName(QStringLiteral("platform_failure_") + suffix);
    m_view->setModel(m_model);
    m_view->setRowDelegate(new GameCountDelegate(m_model, m_images, m_view));
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(false);
    m_view->setSpacing(0);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setTextFont(style::bodyFont(style::fontSize::field));
    m_failure->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    m_failure->hide();
    // The height is not left to a layout: it depends on the width and is set in resizeEvent().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_scroll->setDuration(int(kScrollTime.count()));
    m_scroll->setEasingCurve(style::easeInOut());
    // m_scrolling marks bar moves made by the animation, so the valueChanged handler below does
    // not take them for scrolling by hand and start the settle timer.
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scrolling = true;
        bar()->setValue(value.toInt());
        m_scrolling = false;
    });
    connect(m_scroll, &QVariantAnimation::finished, this, &PlatformGamesCarousel::scrollEnded);
    // Scrolling by hand has no end signal of its own. Each move of the bar restarts this
    // single-shot timer, so scrollEnded() runs once, after the bar has been still for kSettle.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettle);
    connect(m_settle, &QTimer::timeout, this, &PlatformGamesCarousel::scrollEnded);
    connect(bar(), &QScrollBar::valueChanged, this, [this] {
        // The chevrons' animation says itself when it has ended.
        if (!m_scrolling && m_scroll->state() != QAbstractAnimation::Running)
            m_settle->start();
    });
    connect(m_back, &QAbstractButton::clicked, this, [this] { scrollByCard(-1); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { scrollByCard(1); });
    // One arriving picture repaints the whole viewport, as the signal is not tied to a single card
    // here.
    connect(m_images, &GameImages::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_view, &KeyedListView::rowActivated, this, &PlatformGamesCarousel::gameChosen);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QScrollBar *PlatformGamesCarousel::bar() const
{
    return m_view->horizontalScrollBar();
}

// The height wanted depends on the width, so the hint is worked out from the present width on each
// call.
QSize PlatformGamesCarousel::sizeHint() const
{
    return {width(), rowHeight(width())};
}

// On failure the message replaces the cards and the chevrons, and the model keeps its former rows,
// hidden, until a later call succeeds. An empty list without failure gives an empty row, not the
// message.
void PlatformGamesCarousel::setGames(const QList<GameWithMatchCount> &games, bool failed)
{
    m_failure->setVisible(failed);
    m_view->setVisible(!failed);
    m_back->setVisible(!failed);
    m_forward->setVisible(!failed);
    if (failed)
        return;
    QSet<QString> keys;
    QList<GameWithMatchCount> shown;
    shown.reserve(games.size());
    for (const GameWithMatchCount &game : games) {
        // Of games with the same id the first is kept, in its place: ids 5, 7, 5 become 5, 7.
        if (keys.contains(game.id))
            continue;
        keys.insert(game.id);
        shown << game;
    }
    m_model->setRows(std::move(shown));
}

bool PlatformGamesCarousel::showsFailure() const
{
    // Reads the message's own flag, so the answer does not depend on whether the carousel is on
    // screen.
    return !m_failure->isHidden();
}

bool PlatformGamesCarousel::isAnimating() const
{
    return m_scroll->state() == QAbstractAnimation::Running;
}

// Moves the row by one card, back for -1 and forward for 1. Nothing happens while the failure
// shows, without games, or when all the cards fit and the bar has no range.
void PlatformGamesCarousel::scrollByCard(int direction)
{
    QScrollBar *scroll = bar();
    if (m_view->isHidden() || m_model->rowCount() == 0 || scroll->maximum() <= 0)
        return;
    const int from = scroll->value();
    // The target is cut at the ends: with a maximum of 500, a value of 450 and cards 120 px wide,
    // a step forward goes to 500 and not to 570.
    const int target
        = qBound(scroll->minimum(), from + direction * cardWidth(m_view->viewport()->width()), scroll->maximum());
    // A timer left over from scrolling by hand would otherwise report an end in the middle of the
    // animation.
    m_settle->stop();
    // Stopping midway does not emit finished, so a second click replaces the first move, starting
    // from the place reached, and scrollEnded() waits for the new one.
    m_scroll->stop();
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void PlatformGamesCarousel::scrollEnded()
{
    QScrollBar *scroll = bar();
    // Being within one card of the end is enough: with a maximum of 1000 and cards 120 px wide,
    // values from 880 up ask for more games. The direction of the scroll plays no part.
    if (scroll->value() < scroll->maximum() - cardWidth(m_view->viewport()->width()))
        return;
    appLog().debug(QStringLiteral("The end arrived"));
    if (m_bloc)
        m_bloc->add(LoadMorePlatformGames{m_platform});
}

void PlatformGamesCarousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int wanted = rowHeight(width());
    // Setting the height can bring another resize event; there the height already matches, so the
    // comparison ends the chain.
    if (height() != wanted)
        setFixedHeight(wanted);
    m_view->setGeometry(rect());
    m_failure->setGeometry(rect());
    placeButtons();
}

void PlatformGamesCarousel::placeButtons()
{
    // Both chevrons use the back button's size. A button 40 px high in a row of 200 px gets its
    // top at 80.
    const QSize button = m_back->sizeHint();
    const int top = (height() - button.height()) / 2;
    m_back->setGeometry(kButtonInset, top, button.width(), button.height());
    m_forward->setGeometry(width() - kButtonInset - button.width(), top, button.width(), button.height());
    // The chevrons lie over the list, which covers the whole widget, so they must stay on top to
    // be seen and clicked.
    m_back->raise();
    m_forward->raise();
}

void PlatformGamesCarousel::retranslate()
{
    m_failure->setText(appTexts().home().errorLoadingMatches());
    m_back->setDescription(appTexts().general().back());
    m_forward->setDescription(appTexts().register_().next());
    // The row is named by its platform, as its header reads.
    m_view->setAccessibleName(platformInfoForRawgId(m_platform).name);
}
