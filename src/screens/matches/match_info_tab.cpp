/*
 * Shows a match's details once its owner's user row has been read. The constructor fills the
 * details, puts the spinner in front and starts the read; loadOwner then switches to the details
 * or to the error text. Later matches go straight to the details and leave the owner card as it
 * is.
 */
#include "screens/matches/match_info_tab.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "screens/matches/match_details_column.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

MatchInfoTab::MatchInfoTab(const MatchData &match, std::shared_ptr<NetworkImageCache> images, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_error(new QLabel)
    , m_details(new MatchDetailsColumn(std::move(images)))
{
    setObjectName(QStringLiteral("matchInfoTab"));
    m_error->setObjectName(QStringLiteral("matchInfoError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextFormat(Qt::PlainText);
    // The order of adding fixes the page numbers that loadOwner uses: 0 spinner, 1 error, 2
    // details.
    for (QWidget *child : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_error)}) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(child, 0, Qt::AlignCenter);
        m_stack->addWidget(page);
    }
    m_stack->addWidget(m_details);
    m_details->setMatch(match);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Read once, for the owner the tab was opened with.
    spawn(loadOwner(match.user), QStringLiteral("MatchInfoTab"));
}

void MatchInfoTab::setMatch(const MatchData &match)
{
    m_details->setMatch(match);
}

QCoro::Task<> MatchInfoTab::loadOwner(QString ownerId)
{
    const AliveCheck alive(this);
    std::optional<UserData> owner;
    std::exception_ptr failure;
    try {
        owner = co_await RepositoryHub::instance().userRepository().getUserById(ownerId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the alive check, so a failed read is recorded even if the tab has closed
    // meanwhile.
    if (failure)
        logFailure(QStringLiteral("MatchInfoTab: reading the owner failed: "), failure);
    if (!alive)
        co_return;
    // Covers a read that threw as well as one that found no user.
    if (!owner) {
        m_view = View::error;
        m_stack->setCurrentIndex(1);
        co_return;
    }
    m_details->setOwner(MatchOwnerCard{owner->name, owner->username, owner->thumb});
    // The view value and the page index are separate, so they have to change together.
    m_view = View::details;
    m_stack->setCurrentIndex(2);
}

void MatchInfoTab::retranslate()
{
    m_error->setText(appTexts().match().errorLoading());
}
