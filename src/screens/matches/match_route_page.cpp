/*
 * Holds back the match page until the stored sign-in token has been read. The constructor stacks a
 * spinner and an error text and starts the start() coroutine, which awaits the read and then
 * builds the page, shows the error or leaves the spinner. The page builder runs only after a token
 * came back, so nothing of the match page exists before that.
 */
#include "screens/matches/match_route_page.h"

#include "components/animation/spinner.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/alive_check.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *centred(QWidget *child)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return page;
}

} // namespace

MatchRoutePage::MatchRoutePage(TokenRead readToken, PageBuilder buildPage, QWidget *parent)
    : QWidget(parent)
    , m_buildPage(std::move(buildPage))
    , m_stack(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_error(new QLabel)
{
    setObjectName(QStringLiteral("matchRoute"));
    m_spinner->setObjectName(QStringLiteral("matchRouteSpinner"));
    m_error->setObjectName(QStringLiteral("matchRouteError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setFont(style::bodyFont(style::fontSize::field));
    // The order matters: start() brings up the error by its index 1, so the spinner has to stay at
    // 0.
    m_stack->addWidget(centred(m_spinner));
    m_stack->addWidget(centred(m_error));
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    spawn(start(std::move(readToken)), QStringLiteral("MatchRoutePage"));
}

QCoro::Task<> MatchRoutePage::start(TokenRead readToken)
{
    const AliveCheck alive(this);
    std::optional<QString> token;
    std::exception_ptr failure;
    try {
        token = co_await readToken();
    } catch (...) {
        // Kept until after the alive check, because handling it touches members of a page that may
        // be gone by now.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        logFailure(QStringLiteral("MatchRoutePage: reading the sign-in token failed: "), failure);
        m_view = View::error;
        m_stack->setCurrentIndex(1);
        co_return;
    }
    // Signed out meanwhile: the redirect takes the user away; the spinner stays till then.
    if (!token)
        co_return;
    m_page = m_buildPage();
    m_stack->addWidget(m_page);
    m_stack->setCurrentWidget(m_page);
    m_view = View::page;
}

void MatchRoutePage::retranslate()
{
    m_error->setText(appTexts().match().errorLoading());
}
