/*
 * Shows a game's picture above a scrolling column with the match title and description. setRows is
 * the entry point: it stores the description, hands the picture address to the picture widget and
 * lets retranslate write the text. The picture is fetched in a coroutine, so the widget paints a
 * gradient and an icon until a file arrives. The current address is the state that ties a running
 * fetch to the game now shown.
 */
#include "screens/matches/match_game_panel.h"

#include "components/accessibility/kit_accessibility.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/text/match_description.h"
#include "platform/alive_check.h"
#include "platform/network_image_cache.h"
#include "platform/spawn.h"
#include "screens/matches/match_style.h"
#include "services/rawg_service.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The game's picture with rounded corners, covering its area; the placeholder while
// there is none (no background, not loaded yet, or failed).
class GamePicture final : public QWidget
{
public:
    explicit GamePicture(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("matchGamePicture"));
        setFixedHeight(matchstyle::size::picture);
    }

    void load(std::shared_ptr<NetworkImageCache> images, const std::optional<QString> &background)
    {
        // A missing and an empty background both become an empty address, so the checks below
        // treat them alike.
        const QString url = background && !background->isEmpty() ? cropRawgImageUrl(*background) : QString();
        // Setting the same game again stops here, so a picture already shown is kept and no second
        // fetch starts.
        if (url == m_url)
            return;
        // The address is stored before the fetch starts, because fetch compares against it when
        // its file arrives. The old picture goes at once, so a new game doesn't appear under the
        // previous one's image.
        m_url = url;
        m_image = QPixmap();
        update();
        if (url.isEmpty() || !images)
            return;
        spawn(fetch(std::move(images), url), QStringLiteral("MatchGamePanel"));
    }

    bool hasPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF area = rect();
        QPainterPath clip;
        clip.addRoundedRect(area, matchstyle::size::pictureRadius, matchstyle::size::pictureRadius);
        painter.setClipPath(clip);
        if (m_image.isNull()) {
            QLinearGradient fill(area.topLeft(), area.bottomRight());
            fill.setColorAt(0, QColor::fromRgba(matchstyle::colour::pictureStart));
            fill.setColorAt(1, QColor::fromRgba(matchstyle::colour::pictureEnd));
            painter.fillRect(area, fill);
            // The icon is a third of the height: in an area 180 high it is 60 wide and starts 30
            // left of and above the centre.
            const qreal side = area.height() / 3;
            paintIcon(painter, QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                      AppIcon::videogameAssetOff, QColor(255, 255, 255, 90));
            return;
        }
        // Cover: scaled to fill, the overflow cut evenly.
        const QSizeF size = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // A 100x100 picture in a 400x200 area grows to 400x400 and starts at y -100; the clip path
        // then cuts 100 from the top and 100 from the bottom.
        const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawPixmap(target, m_image, QRectF(m_image.rect()));
    }

private:
    // Both arguments are taken by value, since the coroutine goes on after load has returned.
    QCoro::Task<> fetch(std::shared_ptr<NetworkImageCache> images, QString url)
    {
        const AliveCheck alive(this);
        const QString file = co_await images->localFile(QUrl(url));
        // While the fetch waited, the widget may have gone or load may have moved to another
        // address. The alive check comes first because m_url is a member.
        if (!alive || url != m_url)
            co_return;
        m_image = QPixmap(file);
        update();
    }

    QString m_url;
    QPixmap m_image;
};

void tint(QLabel *label, QRgb colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    // Plain text keeps markup typed into a title from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
}

} // namespace

MatchGamePanel::MatchGamePanel(std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_images(std::move(images))
    , m_picture(new GamePicture(this))
    , m_title(new QLabel)
    , m_description(new MatchDescription)
{
    setObjectName(QStringLiteral("matchGamePanel"));
    m_title->setObjectName(QStringLiteral("matchPanelTitle"));
    m_description->setObjectName(QStringLiteral("matchPanelDescription"));
    m_title->setFont(style::bodyFont(matchstyle::size::panelTitleFont, QFont::Bold));
    tint(m_title, style::colour::white);
    markAsHeading(m_title);

    auto *texts = new QWidget;
    texts->setObjectName(QStringLiteral("matchPanelTexts"));
    texts->setAttribute(Qt::WA_TranslucentBackground);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(style::spacing::xxl, style::spacing::xxl, style::spacing::xxl, style::spacing::xxl);
    textLayout->setSpacing(style::spacing::l);
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_description);
    textLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("matchPanelScroll"));
    scroll->setWidget(texts);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the scroll area fills its background, so the box colour from
    // paintEvent shows behind the text.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::spacing::m, style::spacing::m, style::spacing::m, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picture);
    layout->addSpacing(style::spacing::s);
    layout->addWidget(scroll, 1);
    followLanguage(this, [this] { retranslate(); });
}

void MatchGamePanel::setRows(const MatchData &match, const GameData &game)
{
    m_title->setText(match.title);
    m_descriptionText = match.description;
    // The cast holds because the constructor makes m_picture a GamePicture; the header knows it
    // just as a QWidget, since that type is local here.
    static_cast<GamePicture *>(m_picture)->load(m_images, game.background);
    m_picture->setAccessibleName(game.name);
    retranslate();
}

void MatchGamePanel::retranslate()
{
    // The raw description is kept apart from the label, so a language change can choose again
    // between it and the translated fallback.
    m_description->setText(m_descriptionText.isEmpty() ? appTexts().match().noDescription() : m_descriptionText);
}

void MatchGamePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(matchstyle::colour::panelBox));
    // Drawn after the box, which would otherwise cover this one-pixel line at the left edge.
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(matchstyle::colour::rule));
}
