/*
 * Sends events to the blocs and calls the cubits' methods directly, with no services, network or
 * database behind them, and compares the resulting states. Handlers that need a missing service
 * fail on their own, so the sign-out test watches the application log to tell such failures from
 * events nobody handled. Signal spies show when a cubit stays silent because nothing changed.
 * Counting factories show when the room's bloc makes its costly parts.
 */
#include "blocs/chat/messages_bloc.h"
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/common/bloc_status.h"
#include "blocs/friends/friendships_bloc.h"
#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/lan/lan_session_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/room/live_kit_bloc.h"
#include "blocs/room/media_settings_bloc.h"
#include "platform/app_log.h"
#include "room/media_devices.h"
#include "testing/room/scripted_media_devices.h"
#include "support/memory_preferences_store.h"

#include <QSignalSpy>
#include <QTest>

class TestStateHolders : public QObject
{
    Q_OBJECT

private slots:
    // What sign-out and the home page send reaches a handler in every holder: nothing is
    // logged as unhandled, and the resets bring the initial states back.
    void signOutAndHomeEventsAreHandled()
    {
        QStringList errors;
        const int observer = appLog().addObserver([&errors](const AppLogger::Record &record) {
            // A load that fails here (no services are registered) is answered and logged by its
            // handler; what must not happen is an event without a handler or one that escapes it.
            const bool unhandled = record.message.contains(QStringLiteral(": no handler for "));
            // Both cases are recognised by the wording of the log records alone, so a change to
            // those messages has to be carried over to these strings.
            const bool escaped = record.message.contains(QStringLiteral(": handling "))
                && record.message.contains(QStringLiteral(" failed: "));
            if (record.level == AppLogger::Level::error && (unhandled || escaped))
                errors << record.message;
        });
        UserChatsBloc chats;
        FriendshipsBloc friendships;
        LanSessionBloc lan;
        // Scripted devices and preferences in memory keep the test away from the machine's
        // cameras, microphones and settings.
        auto media = std::make_shared<MediaSettingsBloc>(
            [] { return std::make_shared<MediaDevices>([] { return std::make_unique<ScriptedMediaDevices>(); }); },
            std::make_shared<MemoryPreferencesStore>());
        LiveKitBloc room(media);
        MatchesBloc matches;
        MessagesBloc messages;
        NotificationsBloc notifications;
        PlayerGamesBloc games;
        // Starts with one user, so that clear() has something to remove and the empty list at the
        // end means something.
        InviteesCubit invitees(InviteesState{{ChatUser{"u1", "Ada", "t", "ada"}}});

        // The watches and loads come first, so the resets below meet holders that have already
        // been put to work and not just fresh ones.
        notifications.add(NotificationsWatchEvent{});
        notifications.add(NotificationsLoadEvent{true});
        chats.add(UserChatsWatchEvent{});
        chats.add(UserChatsLoadMoreEvent{true});
        games.add(LoadPlayerGames{});

        chats.add(UserChatsResetEvent{});
        friendships.add(FriendshipsResetEvent{});
        lan.add(LanSessionDisconnectEvent{});
        room.add(LiveKitDisconnectEvent{});
        matches.add(ResetMatches{});
        media->add(LoadMediaSettingsEvent{});
        messages.add(MessagesResetEvent{});
        notifications.add(NotificationsResetEvent{});
        games.add(ResetPlayerGames{});
        invitees.clear();
        // Removed before the checks, since the observer writes to the local list by reference and
        // must not stay registered once the test returns.
        appLog().removeObserver(observer);

        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // Compares the whole state, so the unread count has to be 0 as well. It was never raised
        // here; a reset by itself would keep it.
        QCOMPARE(chats.state(), UserChatsState{});
        QCOMPARE(notifications.state().status, BlocStatus::initial);
        QVERIFY(games.state().platforms.isEmpty());
        QVERIFY(invitees.state().users.isEmpty());
        QCOMPARE(room.state().status, LiveKitStatus::disconnected);
        QVERIFY(!room.state().isRoomActive());
        // Compares pointers: the room hands out the very bloc it was given and not one of its own.
        QCOMPARE(room.mediaSettings(), media);
        QCOMPARE(lan.state(), LanSessionState{});
    }

    // The side bar's count outlives a reset; the status goes back to initial, so the next
    // home page visit fetches again.
    void conversationResetKeepsTheUnreadCount()
    {
        UserChatsBloc chats({}, UserChatsState{BlocStatus::success, {}, false, 3});
        chats.add(UserChatsResetEvent{});
        // Only the status differs from the state given above: success becomes initial, and the 3
        // stays.
        QCOMPARE(chats.state(), (UserChatsState{BlocStatus::initial, {}, false, 3}));
        chats.add(UserChatsWatchEvent{});
        chats.add(UserChatsWatchEvent{}); // restarted, not refused
        QCOMPARE(chats.state().unreadChats, 3);
    }

    // The two flags part in one row only: a connected session is active but no longer busy.
    void lanIndicatorShowsWhileNotDisconnectedOrFailed_data()
    {
        QTest::addColumn<LanConnectionState>("status");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("busy");
        QTest::newRow("disconnected") << LanConnectionState::disconnected << false << false;
        QTest::newRow("connecting") << LanConnectionState::connecting << true << true;
        QTest::newRow("starting daemon") << LanConnectionState::startingDaemon << true << true;
        QTest::newRow("connected") << LanConnectionState::connected << true << false;
        QTest::newRow("disconnecting") << LanConnectionState::disconnecting << true << true;
        QTest::newRow("error") << LanConnectionState::error << false << false;
    }

    void lanIndicatorShowsWhileNotDisconnectedOrFailed()
    {
        QFETCH(LanConnectionState, status);
        QFETCH(bool, active);
        QFETCH(bool, busy);
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QCOMPARE((LanSessionState{status, {}}.isLanActive()), active);
        QCOMPARE(isLanBusy(status), busy);
    }

    void cubitsEmitOnlyChanges()
    {
        MatchDurationCubit duration(MatchDurationState{30});
        QSignalSpy changes(&duration, &BlocBase::stateChanged);
        // Sets the value already held, 30, so no signal may follow; the change to 90 then gives
        // exactly one.
        duration.setMinutes(30);
        QCOMPARE(changes.count(), 0);
        duration.setMinutes(90);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(duration.state().minutes, 90);

        InviteesCubit invitees;
        QSignalSpy inviteeChanges(&invitees, &BlocBase::stateChanged);
        // Clearing a list that is already empty counts as no change.
        invitees.clear();
        QCOMPARE(inviteeChanges.count(), 0);
        // Equality looks at the content and not just the id: the same user "a" named "B" makes a
        // different state. With ids alone, a changed name would be taken for no change and not be
        // emitted.
        QVERIFY((InviteesState{{ChatUser{"a", "A", "", "a"}}} == InviteesState{{ChatUser{"a", "A", "", "a"}}}));
        QVERIFY(!(InviteesState{{ChatUser{"a", "A", "", "a"}}} == InviteesState{{ChatUser{"a", "B", "", "a"}}}));
    }

    // The form's invitees: the latest pick first, a user held once, a chip's position removes
    // exactly that user; the duration goes back to 30 after a created match.
    void inviteesAndDuration()
    {
        InviteesCubit invitees;
        const ChatUser a{"a", "Ada", "", "ada"};
        const ChatUser b{"b", "Bob", "", "bob"};
        const ChatUser c{"c", "Cy", "", "cy"};
        invitees.add(a);
        invitees.add(b);
        // Added as a, then b, and read back as b, a.
        QCOMPARE(invitees.userIds(), (QStringList{"b", "a"}));
        // Made after the first two picks, so it counts only what the repeated one causes.
        QSignalSpy changes(&invitees, &BlocBase::stateChanged);
        // The id decides what a duplicate is. The differing name does not replace the entry held,
        // and the order stays as it was.
        invitees.add(ChatUser{"a", "Ada again", "", "ada"});
        QCOMPARE(changes.count(), 0);
        invitees.add(c);
        // The list is c, b, a at this point, so position 1 takes out b.
        invitees.removeAt(1);
        QCOMPARE(invitees.userIds(), (QStringList{"c", "a"}));
        // Past the end of a list of two: ignored, with the list unchanged.
        invitees.removeAt(5);
        QCOMPARE(invitees.userIds(), (QStringList{"c", "a"}));

        MatchDurationCubit duration;
        QCOMPARE(duration.state().minutes, 30);
        duration.setMinutes(45);
        duration.reset();
        QCOMPARE(duration.state().minutes, 30);
    }

    // The leading colons are needed because this slot has the same name as the free function and
    // would hide it.
    void blocStatusText() { QCOMPARE(::blocStatusText(BlocStatus::failure), "BlocStatus.failure"); }

    // The room's holders are made with the signed-in frame; what maps the media libraries
    // (device enumeration, the room client) and the media settings themselves only at first use.
    void roomHoldersMakeTheirHeavyPartsAtFirstUse()
    {
        int enumerators = 0;
        int settingsMade = 0;
        int factories = 0;
        // Filled by the maker below, so the test can check that the room returns exactly the bloc
        // made there.
        std::shared_ptr<MediaSettingsBloc> media;
        // This constructor takes functions in place of finished objects. Each one counts its
        // calls, which shows both when a part is made and that it is made only once.
        LiveKitBloc room(
            [&settingsMade, &enumerators, &media] {
                ++settingsMade;
                media = std::make_shared<MediaSettingsBloc>(
                    [&enumerators] {
                        return std::make_shared<MediaDevices>([&enumerators] {
                            ++enumerators;
                            return std::make_unique<ScriptedMediaDevices>(MediaDeviceList{});
                        });
                    },
                    std::make_shared<MemoryPreferencesStore>());
                return media;
            },
            [&factories] {
                ++factories;
                // A null factory is a valid result here, and it makes the repeated call further
                // down a stricter check.
                return std::unique_ptr<RoomClientFactory>();
            },
            std::make_shared<MemoryPreferencesStore>());
        // A disconnect is what sign-out sends even if no room was ever opened, so it must not be
        // what brings the media parts to life.
        room.add(LiveKitDisconnectEvent{});
        QTRY_COMPARE(room.state().status, LiveKitStatus::disconnected);
        QCOMPARE(settingsMade, 0);
        QCOMPARE(factories, 0);
        QCOMPARE(enumerators, 0);

        QVERIFY(room.mediaSettings());
        QCOMPARE(room.mediaSettings(), media);
        QVERIFY(!room.roomClients());
        // Asked twice with a count of 1 below: the room remembers that it has called the maker,
        // even though the result was null, and does not take null for "not made yet".
        QVERIFY(!room.roomClients());
        QCOMPARE(settingsMade, 1);
        QCOMPARE(factories, 1);
        // The media settings load as they are made, which lists the devices once.
        QCOMPARE(enumerators, 1);
        // With an empty device list and empty preferences the video stays off after the load.
        QVERIFY(!media->state().videoOn);
    }
};

// Runs with a QCoreApplication only, so these tests need no display, while queued events and the
// waiting macros still work.
QTEST_GUILESS_MAIN(TestStateHolders)
#include "test_state_holders.moc"
