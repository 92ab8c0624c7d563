/*
 * Sets one platform's mark and name over its carousel of games, passing state down and choices up.
 * The platform is looked up once, while building; after that each apply() hands the held games to
 * the carousel. A card chosen there comes back out as this section's own gameChosen signal.
 */
#include "screens/home/platform_games_section.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "models/platform_catalogue.h"
#include "screens/home/platform_games_carousel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kNameFont = 24;
constexpr int kMarkHeight = 40;

} // namespace

PlatformGamesSection::PlatformGamesSection(int platform, std::shared_ptr<PlayerGamesBloc> bloc,
                                           std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
    , m_mark(new QLabel(this))
    , m_name(new PlainText({}, this))
    , m_carousel(new PlatformGamesCarousel(platform, std::move(bloc), std::move(images), this))
{
    // The number keeps the names of several sections apart: platform 4 gives "platform_section_4".
    setObjectName(QStringLiteral("platform_section_") + QString::number(platform));
    const PlatformInfo info = platformInfoForRawgId(platform);
    m_mark->setPixmap(tintedSvg(info.svgAsset, QSize(kMarkWidth, kMarkHeight), QColor::fromRgba(style::colour::white),
                                devicePixelRatioF()));
    m_mark->setFixedWidth(kMarkWidth);
    m_mark->setAlignment(Qt::AlignCenter);
    m_mark->setAccessibleName(info.name);
    m_name->setText(info.name);
    m_name->setTextFont(style::bodyFont(kNameFont, QFont::Bold));
    m_name->setWordWrap(false);
    markAsHeading(m_name);
    auto *header = new QHBoxLayout;
    // This stretch and the equal one at the end share the spare width, which keeps mark and name
    // centred as a pair.
    header->addStretch(1);
    header->addWidget(m_mark, 0, Qt::AlignVCenter);
    header->addSpacing(style::spacing::xl);
    header->addWidget(m_name, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::l);
    column->addLayout(header);
    column->addWidget(m_carousel);
    // The carousel reports only the game's id; the platform is added here, so one listener can
    // serve several sections.
    connect(m_carousel, &PlatformGamesCarousel::gameChosen, this,
            [this](const QString &gameId) { emit gameChosen(m_platform, gameId); });
}

void PlatformGamesSection::apply(const PlatformGamesState &state)
{
    // An empty list hides the heading along with the row. The carousel still gets that list, so it
    // is brought up to date while out of sight.
    setVisible(!state.games.isEmpty());
    m_carousel->setGames(state.games, state.status == PlatformGamesStatus::failure);
}
