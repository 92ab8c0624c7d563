/*
 * Loads the friends list page by page: friendship rows first, then the users they point to, which
 * are sorted and appended to the friends already shown. m_loading keeps two loads of the same page
 * apart, and m_period marks which load may still publish. A reload or reset raises m_period, so a
 * load that was waiting at that moment finishes without touching the state or the busy flag.
 */
#include "blocs/friends/friendships_bloc.h"

#include "platform/app_log.h"
#include "platform/error_reporter.h"
#include "platform/log_and_pass.h"
#include "repositories/friendship_repository.h"
#include "repositories/repository_hub.h"
#include "repositories/user_repository.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace {

const QString kName = QStringLiteral("FriendshipsBloc");

QString namesOf(const QList<UserData> &users)
{
    QStringList names;
    names.reserve(users.size());
    for (const UserData &user : users)
        names << user.username;
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

// Lists the ids of the friendship rows, not those of the users in them.
QString idsOf(const QList<FriendshipData> &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const FriendshipData &row : rows)
        ids << row.id;
    return u'[' + ids.join(QStringLiteral(", ")) + u']';
}

} // namespace

// Ignores case, so "anna" comes before "Bob", where a plain comparison puts capitals first.
// Stable, so friends with equal names keep the order they came in.
void sortFriendsByName(QList<UserData> &users)
{
    std::stable_sort(users.begin(), users.end(),
                     [](const UserData &a, const UserData &b) { return a.name.toLower() < b.name.toLower(); });
}

FriendshipsBloc::FriendshipsBloc(FriendshipSource friendships, UserSource users, FriendshipsState initial)
    : Bloc(kName, std::move(initial))
    , m_friendships(friendships ? std::move(friendships) : FriendshipSource([]() -> FriendshipRepository & {
        return RepositoryHub::instance().friendshipRepository();
    }))
    , m_users(users ? std::move(users)
                    : UserSource([]() -> UserRepository & { return RepositoryHub::instance().userRepository(); }))
{
    // The busy check is the handler's own: a reload must not be dropped behind the load it replaces.
    on<FriendshipsLoadEvent>(&FriendshipsBloc::onLoad);
    on<FriendshipsResetEvent>(&FriendshipsBloc::onReset);
}

QCoro::Task<> FriendshipsBloc::onLoad(FriendshipsLoadEvent event, Emitter out)
{
    appLog().debug(QStringLiteral("Loading friendships..."));
    if (state().hasReachedMax && !event.reload)
        co_return;
    // The grid asks on every scroll movement near its end: a second load of the same page
    // would append it twice.
    if (m_loading && !event.reload) {
        appLog().debug(kName + QStringLiteral(": a load runs already, this one is dropped"));
        co_return;
    }
    // Outdates the load in flight: if that one started in period 4, the reload runs in period 5
    // and the older result is ignored when it arrives.
    if (event.reload)
        ++m_period;
    const quint64 period = m_period;
    const int page = event.reload ? 1 : state().page;
    // A reload builds on an empty list, but the friends shown stay in the state until its result
    // replaces them.
    const QList<UserData> starting = event.reload ? QList<UserData>() : state().friends;
    appLog().debug(QStringLiteral("Starting list ") + namesOf(starting));
    m_loading = true;

    std::exception_ptr failure;
    QList<FriendshipData> rows;
    QList<UserData> users;
    try {
        FriendshipRepository &friendships = m_friendships();
        UserRepository &userRepository = m_users();
        rows = co_await friendships.getFriendships(page, event.reload);
        appLog().debug(QStringLiteral("Api data ") + idsOf(rows));
        QStringList ids;
        ids.reserve(rows.size());
        for (const FriendshipData &row : std::as_const(rows))
            ids << row.user;
        // The users come from a second request, so the page counts as loaded only when both have
        // succeeded.
        users = co_await userRepository.getUsersByIds(ids);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!out.isActive())
        co_return;
    // Returns without clearing m_loading, which by now may belong to the reload that took over.
    if (period != m_period) {
        appLog().debug(kName + QStringLiteral(": a load of a period left behind ended; ignored"));
        co_return;
    }
    m_loading = false;
    if (failure) {
        // Answered here: the list keeps what it had, the next load asks for the same page.
        logFailure(kName + QStringLiteral(": loading friendships failed: "), failure);
        errorReporter().reportUncaught(kName, failure);
        FriendshipsState next = state();
        next.status = BlocStatus::failure;
        out(std::move(next));
        co_return;
    }
    // Sorts the new page only; earlier pages keep their places. Anna and Zoe followed by a page
    // with Ben gives Anna, Zoe, Ben.
    sortFriendsByName(users);
    appLog().debug(QStringLiteral("User data ") + namesOf(users));
    appLog().debug(QStringLiteral("Api data length ") + QString::number(rows.size()));
    FriendshipsState next;
    next.status = BlocStatus::success;
    // The state holds the page to ask for next, so it moves on only after a success.
    next.page = page + 1;
    // Measured on the friendship rows, because the user lookup could return a different number.
    next.hasReachedMax = rows.size() < FriendshipsState::pageSize;
    next.friends = starting + users;
    out(std::move(next));
    appLog().debug(QStringLiteral("User data ") + blocStatusText(state().status));
}

void FriendshipsBloc::onReset(FriendshipsResetEvent, Emitter out)
{
    // Outdates a running load, so it can't bring friends back after the reset. The busy flag is
    // cleared here because that load will no longer do it, and the next load could otherwise be
    // dropped.
    ++m_period;
    m_loading = false;
    out(FriendshipsState{});
}
