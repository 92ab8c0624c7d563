#include "screens/matches/cancel_match_button.h"

#include "components/buttons/link_button.h"
#include "components/feedback/confirm_dialog.h"
#include "components/feedback/feedback.h"
#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/spawn.h"
#include "services/match_service.h"
#include "services/service_error.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

const QString logPrefix = QStringLiteral("CancelMatchButton: ");
constexpr style::LinkButtonStyle kDangerStyle{style::colour::red, 2, 24, 12, style::colour::red};

QCoro::Task<bool> askInDialog(QWidget *context, const GameData &)
{
    const TextCatalog &texts = appTexts();
    // "No" reads the same in both languages.
    QPointer<ConfirmDialog> dialog
        = new ConfirmDialog(texts.match().cancellMatchQuestion(), QString(), QStringLiteral("No"), texts.utils().yes());
    dialog->setObjectName(QStringLiteral("cancelMatchQuestion"));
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
    , m_ask(&askInDialog)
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
        showServerErrorToast(this, failure);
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
