/*
 * Shows the owner's two player lists and carries out blocks and unblocks. setMatch keeps the
 * newest row and starts reload when one of its id lists changed; reload looks the players up and
 * sorts them into m_joinedRows and m_blockedRows, which showLists displays. A click in a list runs
 * move, which edits those same rows ahead of the backend and turns to reload when the call fails.
 * Both coroutines can outlast the widget, so they check that it still exists after each wait
 * before touching it.
 */
#include "screens/matches/match_members_manager.h"

#include "components/animation/spinner.h"
#include "components/feedback/confirm_dialog.h"
#include "components/feedback/feedback.h"
#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "database/conversions.h"
#include "platform/alive_check.h"
#include "platform/spawn.h"
#include "repositories/repository_hub.h"
#include "screens/matches/match_details_column.h"
#include "screens/matches/match_style.h"
#include "services/match_requests.h"
#include "services/match_service.h"
#include "services/user_service.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

const QString logPrefix = QStringLiteral("MatchMembersManager: ");

// The question used until setConfirm replaces it. The coroutine sleeps until the dialog emits
// finished, and a result other than accepted counts as a no.
QCoro::Task<bool> confirmInDialog(QWidget *context, bool block)
{
    const TextCatalog &texts = appTexts();
    QPointer<ConfirmDialog> dialog
        = new ConfirmDialog(block ? texts.match().blockUser() : texts.match().unblockUser(),
                            block ? texts.match().blockUserQuestion() : texts.match().unblockUserQuestion(),
                            texts.utils().cancel(), texts.utils().accept());
    dialog->setObjectName(QStringLiteral("memberConfirm"));
    OverlayHost::of(context).openModal(dialog);
    auto finished = qCoro(dialog.data(), &ModalBarrier::finished);
    const int result = co_await std::move(finished);
    co_return result == ModalBarrier::accepted;
}

// Made without a parent: the layout it is added to gives it one. The plain text format keeps Qt
// from reading markup into a label's text.
QLabel *greyNote()
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::bodyFont(style::fontSize::body));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(style::colour::grey));
    label->setPalette(palette);
    return label;
}

QLabel *subheading()
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::bodyFont(style::fontSize::field, QFont::DemiBold));
    return label;
}

} // namespace

// The argument is moved into m_parts, which the class declares ahead of the lists, so both must
// read loadImage from the member and not from the emptied argument.
MatchMembersManager::MatchMembersManager(MatchDetailsParts parts, QWidget *parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_confirm(&confirmInDialog)
    , m_stack(new QStackedLayout(this))
    , m_spinner(new Spinner)
    , m_heading(matchDialogHeading())
    , m_joinedHeading(subheading())
    , m_blockedHeading(subheading())
    , m_joined(new MatchMemberList(MatchMemberList::Action::block, m_parts.loadImage))
    , m_blocked(new MatchMemberList(MatchMemberList::Action::unblock, m_parts.loadImage))
    , m_noJoined(greyNote())
    , m_noBlocked(greyNote())
{
    setObjectName(QStringLiteral("matchMembersManager"));
    m_spinner->setObjectName(QStringLiteral("managerSpinner"));
    m_joined->setObjectName(QStringLiteral("managerJoined"));
    m_blocked->setObjectName(QStringLiteral("managerBlocked"));
    m_noJoined->setObjectName(QStringLiteral("managerNoJoined"));
    m_noBlocked->setObjectName(QStringLiteral("managerNoBlocked"));
    connect(m_joined, &MatchMemberList::actionRequested, this,
            [this](const QString &id) { spawn(blockMatchMember(id), QStringLiteral("MatchMembersManager")); });
    connect(m_blocked, &MatchMemberList::actionRequested, this,
            [this](const QString &id) { spawn(unblockMatchMember(id), QStringLiteral("MatchMembersManager")); });

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::spacing::m);
    layout->addWidget(m_heading);
    layout->addWidget(m_joinedHeading);
    layout->addWidget(m_joined);
    layout->addWidget(m_noJoined);
    layout->addWidget(matchDialogRule());
    layout->addWidget(m_blockedHeading);
    layout->addWidget(m_blocked);
    layout->addWidget(m_noBlocked);
    layout->addStretch(1);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order counts: setLoading picks the spinner as page 0 and the lists as page 1. The first
    // page added is the one on display, which agrees with m_loading starting as true.
    m_stack->addWidget(spinnerPage);
    m_stack->addWidget(content);
    followLanguage(this, [this] { retranslate(); });
    retranslate();
    // Both row lists are still empty, so this readies the two notes behind the spinner; the page
    // itself appears once a reload ends.
    showLists();
}

void MatchMembersManager::setMatch(const MatchData &match)
{
    // A row that differs only elsewhere is kept without a new lookup. The lists are compared in
    // order, so the same ids in another order do count as a change.
    const bool changed = !m_match || m_match->joined != match.joined || m_match->blockedUsers != match.blockedUsers;
    m_match = match;
    if (changed)
        spawn(reload(), QStringLiteral("MatchMembersManager"));
}

QCoro::Task<> MatchMembersManager::reload()
{
    if (!m_match)
        co_return;
    const AliveCheck alive(this);
    // A copy, because setMatch can replace m_match during the lookup; the answer must be sorted by
    // the lists it was asked for.
    const MatchData match = *m_match;
    // Marks the newest run. If run 1 still waits when run 2 starts, the counter is 2, so run 1
    // gives up after its wait and leaves lists and spinner to run 2.
    const int generation = ++m_generation;
    QStringList ids;
    // Joined a, b and blocked b, c ask for a, b, c: an id in both lists is requested once.
    for (const QStringList *list : {&match.joined, &match.blockedUsers}) {
        for (const QString &id : *list) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    // Nothing to look up. The counter has already gone up, so an older lookup still under way
    // cannot fill the lists again.
    if (ids.isEmpty()) {
        m_joinedRows.clear();
        m_blockedRows.clear();
        showLists();
        setLoading(false);
        co_return;
    }
    setLoading(true);
    const std::shared_ptr<UserService> users = userServiceOf(m_parts);
    QList<PublicUser> answer;
    // Kept until the checks below have passed, since handling the failure touches the widget.
    std::exception_ptr failure;
    try {
        answer = co_await users->getUsersInfo(ids);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || generation != m_generation)
        co_return;
    // The rows stay as they were, so a failed lookup shows the earlier lists again, not empty
    // ones.
    if (failure) {
        reportMatchFailure(logPrefix + QStringLiteral("looking up the players failed: "), failure);
        setLoading(false);
        co_return;
    }
    m_joinedRows.clear();
    m_blockedRows.clear();
    // Rows follow the order of the answer. An id missing from the answer gets no row, and one
    // found in both lists gets a row in each.
    for (const PublicUser &user : std::as_const(answer)) {
        if (match.joined.contains(user.id))
            m_joinedRows.append(MatchMemberRow::from(user));
        if (match.blockedUsers.contains(user.id))
            m_blockedRows.append(MatchMemberRow::from(user));
    }
    showLists();
    setLoading(false);
}

// The signed-in user's own id is dropped before any question is asked.
QCoro::Task<> MatchMembersManager::blockMatchMember(QString userId)
{
    if (userId == m_parts.userId)
        co_return;
    co_await move(std::move(userId), true);
}

QCoro::Task<> MatchMembersManager::unblockMatchMember(QString userId)
{
    co_await move(std::move(userId), false);
}

// Takes the id by value: the coroutine goes on long after the signal that carried the caller's
// string has returned.
QCoro::Task<> MatchMembersManager::move(QString userId, bool block)
{
    if (!m_match)
        co_return;
    const AliveCheck alive(this);
    // Read before the question opens, so the call concerns the match the user was asked about even
    // if setMatch brings another row meanwhile.
    const QString matchId = m_match->id;
    const std::shared_ptr<MatchService> service = matchServiceOf(m_parts);
    // Copied into this coroutine, because setConfirm could replace the member, and destroy its
    // callable, while the question is open.
    const Confirm confirm = m_confirm;
    const bool confirmed = co_await confirm(this, block);
    if (!alive || !confirmed)
        co_return;

    // The row moves at once; the backend's answer decides what is stored.
    QList<MatchMemberRow> &from = block ? m_joinedRows : m_blockedRows;
    QList<MatchMemberRow> &to = block ? m_blockedRows : m_joinedRows;
    // Stays empty when the id is no longer listed, for instance after a reload during the
    // question; the backend is asked all the same.
    std::optional<MatchMemberRow> moved;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (from.at(i).id == userId) {
            moved = from.takeAt(i);
            break;
        }
    }
    // Only a block fills the other list. With joined a, b and blocked c, blocking b gives a and c,
    // b; unblocking c then leaves a and b, with c in neither. The check stops a second row for a
    // player already listed as blocked.
    if (block && moved) {
        const bool already
            = std::any_of(to.cbegin(), to.cend(), [&](const MatchMemberRow &r) { return r.id == userId; });
        if (!already)
            to.append(*moved);
    }
    showLists();

    std::exception_ptr failure;
    try {
        const MatchUserBody body{matchId, userId};
        QCoro::Task<Match> call = block ? service->blockUser(body) : service->unblockUser(body);
        Match answer = co_await std::move(call);
        // An unblocked player joins again by themselves: the stored row never lists them.
        answer.joined.removeAll(userId);
        // Inside the try, so a failure to store the row is handled like a refused call.
        co_await RepositoryHub::instance().matchRepository().createOrUpdateMatch(toMatchCompanion(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    // The answer is stored even if the tab has closed by now; only the toasts and lists need the
    // widget.
    if (!alive)
        co_return;
    if (failure) {
        reportMatchFailure(logPrefix + (block ? QStringLiteral("blocking") : QStringLiteral("unblocking"))
                               + QStringLiteral(" the player failed: "),
                           failure);
        showServerErrorToast(this, failure);
        // The early move never touched m_match, so looking its players up again undoes it.
        spawn(reload(), QStringLiteral("MatchMembersManager"));
        co_return;
    }
    showToast(this, block ? appTexts().match().blockUserSuccess() : appTexts().match().unblockUserSuccess(),
              ToastKind::success);
}

// Leaves the signed-in user out of the display only; m_joinedRows still holds them. The note goes
// by the filtered list, so a match joined by that user alone shows it.
void MatchMembersManager::showLists()
{
    QList<MatchMemberRow> joined;
    for (const MatchMemberRow &row : std::as_const(m_joinedRows)) {
        if (row.id != m_parts.userId)
            joined.append(row);
    }
    m_joined->setMembers(joined);
    m_blocked->setMembers(m_blockedRows);
    m_joined->setVisible(!joined.isEmpty());
    m_noJoined->setVisible(joined.isEmpty());
    m_blocked->setVisible(!m_blockedRows.isEmpty());
    m_noBlocked->setVisible(m_blockedRows.isEmpty());
}

void MatchMembersManager::setLoading(bool loading)
{
    m_loading = loading;
    m_stack->setCurrentIndex(loading ? 0 : 1);
}

void MatchMembersManager::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_heading->setText(texts.match().manageUsers());
    m_joined->setAccessibleName(texts.match().joinedUsers());
    m_blocked->setAccessibleName(texts.match().blockedUsers());
    m_joinedHeading->setText(texts.match().joinedUsers());
    m_blockedHeading->setText(texts.match().blockedUsers());
    m_noJoined->setText(texts.match().noJoinedUsers());
    m_noBlocked->setText(texts.match().noBlockedUsers());
}
