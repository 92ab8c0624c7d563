#pragma once

#include "blocs/common/bloc_status.h"
#include "database/tables/user_table.h"
#include "platform/bloc.h"

#include <QList>

#include <functional>

class FriendshipRepository;
class UserRepository;

// The signed-in user's friends, page by page: each page of friendships (newest first) gives its
// users sorted by name, appended to what is shown.
struct FriendshipsState {
    static constexpr int pageSize = 20;

    bool hasReachedMax = false; // the last page loaded had fewer than pageSize friendships
    BlocStatus status = BlocStatus::initial;
    QList<UserData> friends;
    int page = 1; // the next page to load

    bool operator==(const FriendshipsState &) const = default;
};

// Loads the next page, or starts over from page 1 when reload is set.
struct FriendshipsLoadEvent {
    bool reload = false;

    bool operator==(const FriendshipsLoadEvent &) const = default;
};
// Back to the initial state (sign-out, the page's refresh).
struct FriendshipsResetEvent {
    bool operator==(const FriendshipsResetEvent &) const = default;
};

// Sorts one page's users by name, ignoring case (lower-cased names in code-unit order).
void sortFriendsByName(QList<UserData> &users);

class FriendshipsBloc final : public Bloc<FriendshipsState>
{
public:
    using FriendshipSource = std::function<FriendshipRepository &()>;
    using UserSource = std::function<UserRepository &()>;

    // Without sources it uses the thread's RepositoryHub, made at the first load.
    explicit FriendshipsBloc(FriendshipSource friendships = {}, UserSource users = {}, FriendshipsState initial = {});

    // A load is running (the next one that is not a reload is dropped).
    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<> onLoad(FriendshipsLoadEvent event, Emitter out);
    void onReset(FriendshipsResetEvent event, Emitter out);

    FriendshipSource m_friendships;
    UserSource m_users;
    // A reset or a reload starts a new period: what a load of an earlier one brings is dropped.
    quint64 m_period = 0;
    bool m_loading = false;
};
