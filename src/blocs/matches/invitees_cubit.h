#pragma once

#include "models/chat_user.h"
#include "platform/bloc.h"

#include <QList>
#include <QStringList>

// The users invited in the new-match form, in display order (the latest first).
struct InviteesState {
    QList<ChatUser> users;

    bool operator==(const InviteesState &other) const;
};

class InviteesCubit final : public Bloc<InviteesState>
{
public:
    explicit InviteesCubit(InviteesState initial = InviteesState{});

    // Puts the user first; a user already held (same id) is not added again.
    void add(const ChatUser &user);
    // Without the entry at that position; a position out of range changes nothing.
    void removeAt(qsizetype index);
    // No one invited (a created match, the invite search leaving, sign-out).
    void clear();
    // The ids of the held users, in list order: the new match's invited users.
    QStringList userIds() const;
    bool contains(const QString &userId) const;
};
