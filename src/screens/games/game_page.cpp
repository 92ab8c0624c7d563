/*
 * Shows one game beside its matches, fed by two independent requests: a coroutine reads the game
 * row and a bloc pages through the matches. The constructor builds and connects the widgets before
 * it starts either. The stack leaves the spinner only when loadGame() reaches showGame(), so
 * matches that come earlier fill a list not yet seen. One outer scroll area holds both columns,
 * and its scroll bar drives the NearEndWatcher that calls loadMore().
 */
#include "screens/games/game_page.h"

#include "blocs/games/matches_by_game_bloc.h"
#include "components/accessibility/kit_accessibility.h"
#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/lists/keyed_list_view.h"
#include "components/lists/near_end_watcher.h"
#include "components/media/game_image_card.h"
#include "components/platforms/platform_badge.h"
#include "components/style/app_style.h"
#include "components/text/match_description.h"
#include "components/text/plain_text.h"
#include "models/platform_catalogue.h"
#include "models/route_names.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "screens/games/match_tile_list.h"
#include "screens/games/matches_by_game_list.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSpinnerHeight = 400;
constexpr int kColumnGap = 40;
constexpr int kPartGap = 24;
constexpr int kHeadingSize = 26;
constexpr qreal kPictureRadius = 16;
// Height over width: a slot 300 wide is 180 high.
constexpr qreal kPictureAspect = 0.6;

// A picture as high as its width says.
class PictureSlot : public QWidget
{
public:
    // Becomes the child's parent, so the child is deleted together with the slot.
    explicit PictureSlot(QWidget *child, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_child(child)
    {
        child->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qRound(width * kPictureAspect); }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    // The child is in no layout, so it is fitted to the slot by hand at each resize.
    void resizeEvent(QResizeEvent *) override { m_child->setGeometry(rect()); }

private:
    QWidget *m_child;
};

} // namespace

GamePage::GamePage(PlatformId platform, QString gameId, BrowseContext context, QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_gameId(std::move(gameId))
    , m_context(std::move(context))
    , m_scroll(new QScrollArea(this))
    , m_pages(new QStackedWidget)
    , m_spinnerPage(new QWidget(m_pages))
    , m_picture(new GameImageCard(m_context.images, kPictureRadius))
    , m_badge(PlatformBadge::forPlatform(rawgId(platform)))
    , m_description(new MatchDescription)
    , m_heading(new PlainText)
    , m_matches(new MatchesByGameList(rawgId(platform), m_context.matchesByGame))
{
    setObjectName(QStringLiteral("GamePage"));
    m_picture->setObjectName(QStringLiteral("game_picture"));
    m_description->setObjectName(QStringLiteral("game_description"));
    m_heading->setObjectName(QStringLiteral("game_matches_heading"));
    m_badge->setPlatform(platformFamilyColor(rawgId(platform)), platformInfoForRawgId(rawgId(platform)).svgAsset);

    auto *spinnerColumn = new QVBoxLayout(m_spinnerPage);
    spinnerColumn->addWidget(new Spinner(m_spinnerPage), 0, Qt::AlignCenter);
    m_spinnerPage->setFixedHeight(kSpinnerHeight);

    auto *gamePage = new QWidget(m_pages);
    auto *left = new QVBoxLayout;
    left->setSpacing(kPartGap);
    left->addWidget(new PictureSlot(m_picture));
    left->addWidget(m_badge, 0, Qt::AlignLeft);
    left->addWidget(m_description);
    left->addStretch(1);
    m_heading->setTextFont(style::bodyFont(kHeadingSize, QFont::Bold));
    markAsHeading(m_heading);
    auto *right = new QVBoxLayout;
    right->setSpacing(style::spacing::xl);
    right->addWidget(m_heading);
    right->addWidget(m_matches);
    right->addStretch(1);
    auto *columns = new QHBoxLayout(gamePage);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(kColumnGap);
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    // The order gives the indexes: the spinner is 0 and the game page 1, which showGame() relies
    // on.
    m_pages->addWidget(m_spinnerPage);
    m_pages->addWidget(gamePage);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(m_pages);
    // Takes up the height left over when the game is shorter than the viewport, so the pages stay
    // at the top.
    contentColumn->addStretch(1);
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    // The content follows the viewport's width, so the columns narrow with the window. That
    // matters because the horizontal bar is switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("game_scroll"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_nearEnd = new NearEndWatcher(m_scroll->verticalScrollBar(), this);
    connect(m_nearEnd, &NearEndWatcher::nearEnd, this, &GamePage::loadMore);
    // Once the game's last page is in, resting at the bottom asks for no more.
    if (m_context.matchesByGame) {
        // With the page as context object the connection ends when the page is destroyed, even if
        // the bloc lives on.
        connect(m_context.matchesByGame.get(), &BlocBase::stateChanged, this,
                [this] { m_nearEnd->setEndReached(m_context.matchesByGame->state().hasReachedMax); });
    }
    connect(m_matches->tiles(), &KeyedListView::rowActivated, this, [this](const QString &id) {
        if (m_context.push && !id.isEmpty())
            m_context.push(routes::withParameter(routes::match, id), {});
    });

    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // The spinner is chosen before the request starts. The other way round, a game that came at
    // once would be covered by the spinner again.
    m_pages->setCurrentWidget(m_spinnerPage);
    spawn(loadGame(), QStringLiteral("GamePage"));
    if (m_context.matchesByGame)
        m_context.matchesByGame->add(LoadMatchesByGame{m_platform, m_gameId});
}

// The bloc is held through the context and can outlive the page. The reset keeps this game's
// matches from greeting the next page that uses it.
GamePage::~GamePage()
{
    if (m_context.matchesByGame)
        m_context.matchesByGame->add(ResetMatchesByGame{});
}

// Only showGame() moves the stack off the spinner, so this stays false after a failed read.
bool GamePage::showsGame() const
{
    return m_pages->currentWidget() != m_spinnerPage;
}

QCoro::Task<> GamePage::loadGame()
{
    if (!m_context.game)
        co_return;
    // The page may be closed during the wait, which destroys its members. After the co_await
    // nothing of the page may be touched until this check has passed.
    const AliveCheck alive(this);
    // The request and the id are copied into the coroutine, so they stay valid during the wait
    // whatever happens to the page.
    auto request = m_context.game;
    const QString id = m_gameId;
    std::optional<GameData> game;
    try {
        game = co_await request(id);
    } catch (...) {
        // The spinner stays: the page has no game to show.
        logFailure(QStringLiteral("GamePage: reading the game failed: "), std::current_exception());
    }
    // A failed read leaves the game without a value, so it ends here just as a closed page does.
    if (!alive || !game)
        co_return;
    showGame(*game);
}

void GamePage::showGame(const GameData &game)
{
    m_game = game;
    m_picture->setGame(game.name, game.background.value_or(QString()));
    m_description->setText(game.description);
    // A hidden widget takes no part in its layout, so an empty description leaves no double gap
    // under the badge.
    m_description->setVisible(!game.description.isEmpty());
    m_pages->setCurrentIndex(1);
}

// Adds the same event as the constructor. It carries no page number, so which page comes next is
// the bloc's affair.
void GamePage::loadMore()
{
    // The holder drops a load that comes while one runs.
    if (m_context.matchesByGame)
        m_context.matchesByGame->add(LoadMatchesByGame{m_platform, m_gameId});
}

void GamePage::retranslate()
{
    m_heading->setText(appTexts().matches().title());
}
