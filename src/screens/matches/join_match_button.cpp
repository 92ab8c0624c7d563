/*
 * Joins a user to a match in two awaited steps, first on the backend and then in the local store,
 * and shows the progress on a stack of three pages. join() takes copies of the match, the user id
 * and the steps, turns to the spinner, and ends either back on the button page with joined()
 * emitted or on the error page for good. The current View is both the state of the widget and the
 * index of the visible page, and show() keeps the two together. The steps can be passed in, so the
 * flow also runs without the real backend and store.
 */
#include "screens/matches/join_match_button.h"

#include "components/animation/spinner.h"
#include "components/buttons/bordered_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/log_and_pass.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "services/match_service.h"

#include <QJsonDocument>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString logPrefix = QStringLiteral("JoinMatchButton: ");

QCoro::Task<> backendJoin(QString matchId)
{
    // The service is a local of the coroutine, so it lives in the coroutine's frame until the
    // answer has arrived.
    const MatchService service;
    const QJsonValue answer = co_await service.joinMatch(matchId);
    // The answer is only logged. A document can be made from an object or an array, so a bare
    // number or string as answer leaves the text after the prefix empty.
    appLog().debug(logPrefix + QStringLiteral("joined on the backend: ")
                   + QString::fromUtf8(QJsonDocument::fromVariant(answer.toVariant()).toJson(QJsonDocument::Compact)));
}

// Takes its strings by value, so they stay valid while the repository call is suspended, whatever
// the caller does with its own.
QCoro::Task<> storeJoin(QString matchId, QString userId)
{
    co_await RepositoryHub::instance().matchRepository().joinMatch(matchId, userId);
}

// A widget centred in its own page of the stack, with space above and below.
QWidget *centred(QWidget *child, int space)
{
    // Created without a parent: the page takes over the child through its layout, and the stack
    // takes over the page when it is added.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(space, space, space, space);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return page;
}

} // namespace

JoinMatchButton::Steps JoinMatchButton::Steps::real()
{
    return Steps{&backendJoin, &storeJoin};
}

JoinMatchButton::JoinMatchButton(MatchData match, QString userId, QWidget *parent)
    : JoinMatchButton(std::move(match), std::move(userId), Steps::real(), parent)
{
}

JoinMatchButton::JoinMatchButton(MatchData match, QString userId, Steps steps, QWidget *parent)
    : QWidget(parent)
    , m_match(std::move(match))
    , m_userId(std::move(userId))
    , m_steps(std::move(steps))
    , m_stack(new QStackedLayout(this))
    , m_button(new BorderedButton)
    , m_spinner(new Spinner(nullptr, style::size::spinner))
    , m_error(new QLabel)
{
    setObjectName(QStringLiteral("joinMatchButton"));
    m_button->setObjectName(QStringLiteral("joinMatchPress"));
    m_spinner->setObjectName(QStringLiteral("joinMatchSpinner"));
    m_error->setObjectName(QStringLiteral("joinMatchError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(style::bodyFont(style::fontSize::body));
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(style::colour::red));
    m_error->setPalette(palette);
    // A press only starts the coroutine. Whether it may run is decided in join(), so direct calls
    // get the same check.
    m_button->setOnPressed([this] { spawn(join(), QStringLiteral("JoinMatchButton")); });

    auto *buttonPage = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonPage);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_button);
    auto *errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(0, style::spacing::s, 0, style::spacing::s);
    errorLayout->addWidget(m_error);
    // The pages have to be added in the order of the View values, button 0, spinner 1, failed 2,
    // because show() uses the value as the index. A new View needs its page at the matching place.
    m_stack->addWidget(buttonPage);
    m_stack->addWidget(centred(m_spinner, style::spacing::l));
    m_stack->addWidget(errorPage);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

QString JoinMatchButton::errorText() const
{
    return m_view == View::failed ? m_error->text() : QString();
}

void JoinMatchButton::retranslate()
{
    m_button->setLabel(appTexts().match().joinToMatch());
    // The error label stays empty until the join has failed. After that, a change of language
    // replaces its text as well.
    if (m_view == View::failed)
        m_error->setText(appTexts().matches().errors().joinFailed());
}

void JoinMatchButton::show(View view)
{
    // The view is set before retranslate() is called, since that reads it to decide whether the
    // error label gets its text.
    m_view = view;
    m_stack->setCurrentIndex(static_cast<int>(view));
    retranslate();
}

QCoro::Task<> JoinMatchButton::join()
{
    // A second press before the spinner has painted, or a press queued behind the first,
    // must not send a second request.
    if (m_busy || m_view == View::failed)
        co_return;
    // Cleared again only on success. After a failure it stays set, and the failed view blocks
    // further calls as well.
    m_busy = true;
    const AliveCheck alive(this);
    // These copies belong to the coroutine's frame, so the steps can finish even when the button
    // is deleted meanwhile. They also fix the row: a setMatch() during the request does not change
    // what joined() reports. The functions are copied too, because what they capture has to
    // outlive the awaits.
    const MatchData match = m_match;
    const QString userId = m_userId;
    const Steps steps = m_steps;
    show(View::spinner);
    std::exception_ptr failure;
    try {
        co_await steps.joinOnBackend(match.id);
        // Runs only after the backend has accepted, so a refused join leaves no member in the
        // store. If this step throws, the button shows the failure although the backend has
        // already joined the user.
        co_await steps.joinInStore(match.id, userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the check for life, so a failure is recorded even when the button is
        // already gone.
        logFailure(logPrefix + QStringLiteral("joining the match failed: "), failure, AppLogger::Level::debug);
        if (alive)
            show(View::failed);
        co_return;
    }
    // From here on members are used, so a button deleted during the awaits has to stop. The store
    // has been updated by then, and only the signal is lost.
    if (!alive)
        co_return;
    // The new row is the starting row with the user put last: members a and b with user c give a,
    // b, c. m_match itself is not changed here, so the owner of the button passes the new row back
    // through setMatch() if it should count.
    QStringList members = match.joined;
    members.append(userId);
    const MatchData row = match.copyWith(std::nullopt, members);
    m_busy = false;
    // The button page returns before the signal goes out, so receivers of joined() find the widget
    // at rest and ready for another press.
    show(View::button);
    emit joined(row);
}
