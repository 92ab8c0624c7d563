#include "screens/matches/cancel_match_button.h"

#include "components/buttons/link_button.h"
#include "components/feedback/confirm_dialog.h"
#include "components/feedback/feedback.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/server_error_text.h"
#include "components/i18n/language_follower.h"
#include "components/media/round_avatar.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "services/match_service.h"
#include "services/rawg_service.h"
#include "services/service_error.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

const QString logPrefix = QStringLiteral("CancelMatchButton: ");
constexpr style::LinkButtonStyle kDangerStyle{style::colour::red, 2, 24, 12, style::colour::red};
constexpr int kGamePicture = 64;

// The game's picture in the question, round; a soft circle until it is there or when it fails.
class GamePicture final : public QWidget
{
public:
    GamePicture(QString url, const ListPictures::Loader &load)
    {
        setObjectName(QStringLiteral("cancelMatchPicture"));
        setFixedSize(kGamePicture, kGamePicture);
        if (load)
            spawn(fetch(load, std::move(url)), QStringLiteral("CancelMatchButton"));
    }

    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(rect());
        if (!m_picture.isNull()) {
            roundavatar::paintPicture(painter, circle, m_picture);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 30));
        painter.drawEllipse(circle);
    }

private:
    QCoro::Task<> fetch(ListPictures::Loader load, QString url)
    {
        const AliveCheck alive(this);
        QString path;
        try {
            path = co_await load(QUrl(url));
        } catch (...) {
            appLog().debug(QStringLiteral("CancelMatchButton: no picture for the game"));
        }
        if (!alive || path.isEmpty())
            co_return;
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap;
        if (!pixmap.load(path))
            co_return;
        m_picture = pixmap.scaled(int(kGamePicture * ratio), int(kGamePicture * ratio), Qt::KeepAspectRatioByExpanding,
                                  Qt::SmoothTransformation);
        m_picture.setDevicePixelRatio(ratio);
        update();
    }

    QPixmap m_picture;
};

QCoro::Task<bool> askInDialog(QWidget *context, GameData game, ListPictures::Loader load)
{
    const TextCatalog &texts = appTexts();
    // "No" reads the same in both languages.
    QPointer<ConfirmDialog> dialog
        = new ConfirmDialog(texts.match().cancellMatchQuestion(), QString(), QStringLiteral("No"), texts.utils().yes());
    dialog->setObjectName(QStringLiteral("cancelMatchQuestion"));
    // The game's cover, cropped as the game-search host serves it; none without a cover.
    const QString background = game.background.value_or(QString());
    if (!background.isEmpty())
        dialog->setIcon(new GamePicture(cropRawgImageUrl(background), load));
    OverlayHost::of(context).openModal(dialog);
    auto finished = qCoro(dialog.data(), &ModalBarrier::finished);
    const int result = co_await std::move(finished);
    co_return result == ModalBarrier::accepted;
}

} // namespace

CancelMatchButton::CancelMatchButton(MatchDetailsParts parts, MatchData match, GameData game, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_match(std::move(match))
    , m_game(std::move(game))
    , m_ask([load = m_parts.loadImage](QWidget *context, const GameData &game) {
        return askInDialog(context, game, load);
    })
    , m_button(new LinkButton(QString(), kDangerStyle, this))
{
    setObjectName(QStringLiteral("cancelMatchButton"));
    m_button->setObjectName(QStringLiteral("cancelMatchPress"));
    m_button->setTextColour(QColor::fromRgba(style::colour::red));
    m_button->setTextFont(style::bodyFont(style::fontSize::field, QFont::DemiBold));
    connect(m_button, &LinkButton::clicked, this, [this] { spawn(press(), QStringLiteral("CancelMatchButton")); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, style::spacing::l, 0, style::spacing::l);
    layout->addWidget(m_button);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

void CancelMatchButton::setRows(const MatchData &match, const GameData &game)
{
    m_match = match;
    m_game = game;
}

QCoro::Task<> CancelMatchButton::press()
{
    if (m_busy)
        co_return;
    const AliveCheck alive(this);
    const Ask ask = m_ask;
    const GameData game = m_game;
    const bool yes = co_await ask(this, game);
    if (!alive || !yes)
        co_return;
    co_await cancelMatch();
}

QCoro::Task<> CancelMatchButton::cancelMatch()
{
    if (m_busy)
        co_return;
    m_busy = true;
    const AliveCheck alive(this);
    const QString matchId = m_match.id;
    const std::shared_ptr<MatchService> service = matchServiceOf(m_parts);
    // Kept before the wait: the lists and the way out outlive this button.
    const auto markCancelled = m_parts.cancelled;
    const auto leave = m_parts.leaveToMatches;
    std::exception_ptr failure;
    try {
        co_await service->cancelMatch(matchId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportMatchFailure(logPrefix + QStringLiteral("cancelling the match failed: "), failure);
        if (!alive)
            co_return;
        m_busy = false;
        // The server's reason, in the dialog the forms use for a refusal.
        showErrorDialog(this, serverErrorText(failureCode(failure)));
        co_return;
    }
    if (markCancelled)
        markCancelled(matchId);
    if (!alive)
        co_return;
    m_busy = false;
    showSuccessToast(window(), appTexts().match().matchCancelled());
    emit cancelled();
    if (leave)
        leave();
}

void CancelMatchButton::retranslate()
{
    m_button->setLabel(appTexts().match().cancelMatch());
}
