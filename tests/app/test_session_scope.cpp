// Who owns the state holders: the signed-in session the composition root furnishes, not the
// process. A player who signs out and another who signs in after him find nothing of the
// first, and a holder registered where it would outlive sign-out fails here.

#include "app/composition_root.h"
#include "blocs/chat/messages_bloc.h"
#include "blocs/games/matches_by_game_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "lan/netbird_cli_service.h"
#include "platform/memory_secure_storage.h"
#include "platform/network_image_cache.h"
#include "platform/preferences_store.h"
#include "platform/service_locator.h"
#include "realtime/open_match_page.h"
#include "services/local_notifications_service.h"
#include "services/sockets_service.h"
#include "support/await_task.h"

#include <QJsonObject>
#include <QTest>

#include <set>
#include <typeindex>

namespace {

UserProfile profileOf(const QString &id, const QString &name)
{
    return UserProfile::fromJson(QJsonObject{{"_id", id},
                                             {"name", name},
                                             {"username", name.toLower()},
                                             {"email", name.toLower() + QStringLiteral("@example.com")},
                                             {"platforms", QJsonArray{4}},
                                             {"image", "https://img/" + id},
                                             {"thumb", "https://img/t/" + id},
                                             {"availability", 0},
                                             {"notifications", 0}});
}

// Finishes without suspending. parts() uses it both for emptying the store and for starting the
// services, so signing in and out in these tests does neither.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

class TestSessionScope : public QObject
{
    Q_OBJECT

    std::shared_ptr<MemorySecureStorage> m_storage;
    std::unique_ptr<SessionLifecycle> m_sessions;

    // The registered lifecycle's parts, but a store to empty that is not there.
    SessionParts parts()
    {
        SessionParts parts;
        parts.storage = m_storage;
        // The program's own registration function, not a list kept by the test: a holder added
        // there is covered by everyHolderTheSessionMadeGoesWithIt with no change here.
        parts.holders = &registerSessionHolders;
        parts.locator = &serviceLocator();
        parts.clearStore = &nothing;
        parts.startServices = &nothing;
        return parts;
    }

    // Returns when the sign-in coroutine is done, so a test may read session() and the registry on
    // the next line.
    void signIn(const QString &token, const QString &id)
    {
        testkit::awaitTask(m_sessions->signIn(SignedInUser{token, id}));
    }

private slots:
    void initTestCase() { qputenv("TERVALIN_SCRIPTED_ROOM", "1"); }

    void init()
    {
        // A new storage for each test, so a token or user id written by one test is not found by
        // the next.
        m_storage = std::make_shared<MemorySecureStorage>();
        serviceLocator().registerSingleton<SecureStorage>(m_storage);
        registerBlocs();
        registerCubits();
        registerServices();
        // The tests drive this lifecycle, not the one the registry would give, because this one is
        // built from parts().
        m_sessions = std::make_unique<SessionLifecycle>(parts());
    }

    void cleanup()
    {
        // The lifecycle goes first, while the process-wide registry its parts point to still has
        // its entries.
        m_sessions.reset();
        releaseRegistrations();
    }

    // Only what outlives a signed-in period on purpose is the process's: a state holder
    // registered here instead of in registerSessionHolders would keep one player's state
    // for the next.
    void theProcessHoldsNoStateOfTheSignedInUser()
    {
        // clang-format off
        const std::set<std::type_index> processWide{
            typeid(SecureStorage), typeid(SocketsService), typeid(NetworkImageCache),
            typeid(LocalNotificationsService), typeid(OpenMatchPage), typeid(NetbirdCliService),
            typeid(PreferencesStore), typeid(SessionLifecycle), typeid(MatchDurationCubit),
            // kept across sign-outs: the last game's matches stay until another game is asked for
            typeid(MatchesByGameBloc),
        };
        // clang-format on
        for (const std::type_index &type : serviceLocator().registeredTypes())
            QVERIFY2(processWide.contains(type), type.name());
        // The loop above checks one direction: a registered type must be in the set, while a
        // listed type that is not registered passes. This line names one session holder outright,
        // before any sign-in.
        QVERIFY(!serviceLocator().isRegistered<UserProfileBloc>());
    }

    // Makes each holder the session registered, keeps weak pointers to them, signs out, then
    // checks that the objects are gone as well as their registrations. A holder still owned from
    // elsewhere shows up as not expired.
    void everyHolderTheSessionMadeGoesWithIt()
    {
        signIn(QStringLiteral("token-a"), QStringLiteral("u-ana"));
        std::shared_ptr<ServiceLocator> holders = m_sessions->session()->holders();
        const std::vector<std::type_index> types = holders->registeredTypes();
        // Without a lower bound an empty list would pass, since the loops below would have nothing
        // to check.
        QVERIFY(types.size() >= 11);
        std::vector<std::weak_ptr<void>> made;
        for (const std::type_index &type : types) {
            // Screens reach the session's own holder through the process-wide registry.
            QVERIFY2(serviceLocator().isRegistered(type), type.name());
            // This strong pointer lives for one turn of the loop; what stays in made does not own
            // the holder. Asking both registries shows that they give the same object, not two of
            // one type.
            const std::shared_ptr<void> holder = serviceLocator().getShared(type);
            QVERIFY(holder == holders->getShared(type));
            made.push_back(holder);
        }

        // The test's own reference to the session's registry has to go before sign-out: it would
        // keep the holders alive and the expired() checks would fail.
        holders.reset();
        testkit::awaitTask(m_sessions->logout());
        QVERIFY(!m_sessions->session());
        for (std::size_t i = 0; i < made.size(); ++i)
            QVERIFY2(made[i].expired(), types[i].name());
        for (const std::type_index &type : types)
            QVERIFY2(!serviceLocator().isRegistered(type), type.name());
        QVERIFY(!m_storage->value(QString::fromLatin1(securekeys::token)));
    }

    void anotherPlayerFindsNothingOfTheFirst()
    {
        signIn(QStringLiteral("token-a"), QStringLiteral("u-ana"));
        QCOMPARE(m_sessions->session()->userId(), QStringLiteral("u-ana"));
        // Weak, so that the test does not itself keep the first player's holder alive past the
        // sign-out.
        const std::weak_ptr<UserProfileBloc> firstProfile = serviceLocator().getShared<UserProfileBloc>();
        serviceLocator().get<UserProfileBloc>().add(UserProfileSetEvent{profileOf(QStringLiteral("u-ana"), "Ana")});
        serviceLocator().get<InviteesCubit>().add(ChatUser{QStringLiteral("u-bo"), QStringLiteral("Bo"), {}, {}});
        serviceLocator().get<MessagesBloc>().add(MessagesWatchEvent{QStringLiteral("match-of-ana"), 10});
        // The profile event may be handled after add() has returned, so this waits for its effect:
        // the session's user name follows the profile holder.
        QTRY_COMPARE(m_sessions->session()->userName(), QStringLiteral("Ana"));
        QCOMPARE(serviceLocator().get<InviteesCubit>().state().users.size(), 1);

        testkit::awaitTask(m_sessions->logout());
        signIn(QStringLiteral("token-c"), QStringLiteral("u-chen"));

        QCOMPARE(m_sessions->session()->userId(), QStringLiteral("u-chen"));
        QCOMPARE(m_storage->value(QString::fromLatin1(securekeys::userId)), QStringLiteral("u-chen"));
        QCOMPARE(m_storage->value(QString::fromLatin1(securekeys::token)), QStringLiteral("token-c"));
        QVERIFY(firstProfile.expired());
        // The registry now gives a new holder. No profile was set for the second player, so the
        // state is the default one and the session has the id u-chen but an empty name.
        QCOMPARE(serviceLocator().get<UserProfileBloc>().state(), UserProfileState{});
        QCOMPARE(m_sessions->session()->userName(), QString());
        QVERIFY(serviceLocator().get<InviteesCubit>().state().users.isEmpty());
        QVERIFY(serviceLocator().get<MessagesBloc>().state().conversation.isEmpty());
    }
};

QTEST_MAIN(TestSessionScope)
#include "test_session_scope.moc"
