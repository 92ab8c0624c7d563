// NotificationsBloc over the real store file and the socket.io test backend: real users with
// their notifications on the backend, the real client's commands and listeners.
#include "blocs/chat/user_chats_bloc.h"
#include "blocs/games/player_games_bloc.h"
#include "blocs/notifications/notifications_bloc.h"
#include "blocs/profile/user_profile_bloc.h"
#include "blocs/session/session_lifecycle.h"
#include "platform/error_reporter.h"
#include "realtime/realtime_fixture.h"
#include "support/fake_bloc_clock.h"
#include "support/recording_reporter.h"

using namespace realtimetest;

namespace {

QStringList ids(const NotificationsState &state)
{
    QStringList result;
    for (const NotificationWithSender &row : state.data)
        result << row.notification.id;
    return result;
}

QStringList ids(const QJsonArray &notifications)
{
    QStringList result;
    for (const QJsonValue &n : notifications)
        result << n.toObject().value(QLatin1String("_id")).toString();
    return result;
}

} // namespace

class TestNotificationsBloc : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    std::shared_ptr<FakeBlocClock> m_clock;
    std::shared_ptr<NotificationsBloc> m_bloc;
    TestBackend::User m_user;
    QString m_token;
    int m_serial = 0;
    qsizetype m_callsBefore = 0;

    // A fresh player with count notifications on the backend (newest last), signed in.
    QJsonArray signInWith(int count)
    {
        m_user = m_f.backend.createUser(QStringLiteral("nb%1").arg(++m_serial));
        QJsonArray made;
        if (count > 0)
            made = m_f.backend.createNotifications({{"user", m_user.id}, {"count", count}});
        m_token = m_f.backend.signIn(m_user.username, m_user.password);
        signInAgain();
        return made;
    }

    void signInAgain()
    {
        m_f.storeSession(m_token, m_user.id);
        m_f.startConnected();
    }

    // The backend's record lasts the whole run: calls of this test only.
    QJsonArray notificationCalls()
    {
        const QJsonArray all = m_f.backend.requests(QStringLiteral("/notifications"));
        QJsonArray mine;
        for (qsizetype i = m_callsBefore; i < all.size(); ++i)
            mine.append(all.at(i));
        return mine;
    }
    int fetches() { return int(notificationCalls().size()); }

    // Past the load's throttle, so the next load is judged on its own.
    void load(bool reload)
    {
        m_clock->advance(std::chrono::milliseconds(1000));
        m_bloc->add(NotificationsLoadEvent{reload});
    }

    const NotificationsState &state() const { return m_bloc->state(); }

    std::shared_ptr<NotificationsBloc> newBloc()
    {
        auto bloc = std::make_shared<NotificationsBloc>();
        bloc->setClock(m_clock);
        return bloc;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.service->stop();
        m_f.clearStore();
        m_callsBefore = m_f.backend.requests(QStringLiteral("/notifications")).size();
        m_clock = std::make_shared<FakeBlocClock>();
        m_bloc = newBloc();
    }

    void cleanup()
    {
        m_bloc.reset();
        m_f.service->stop();
        setErrorReporter(nullptr);
    }

    // Sign-out ends the session and its holder with it before it empties the store; the next
    // sign-in in the same process must find a holder in its first state, so that its load asks
    // the backend again.
    void signOutThenSignInFetchesAgain()
    {
        const QJsonArray made = signInWith(3);
        SessionParts parts;
        parts.holders = [this](const std::shared_ptr<ServiceLocator> &holders) {
            holders->registerLazySingleton<UserChatsBloc>([] { return std::make_shared<UserChatsBloc>(); });
            holders->registerLazySingleton<UserProfileBloc>([] { return std::make_shared<UserProfileBloc>(); });
            holders->registerLazySingleton<PlayerGamesBloc>([] { return std::make_shared<PlayerGamesBloc>(); });
            holders->registerLazySingleton<NotificationsBloc>([this] { return newBloc(); });
        };
        parts.sockets = m_f.service;
        parts.storage = m_f.clientStorage;
        parts.fetchProfile = [this]() -> QCoro::Task<UserProfile> {
            co_return UserProfile::fromJson(m_f.backend.rest("GET", QStringLiteral("/user/info"), {}, m_token));
        };
        SessionLifecycle lifecycle(parts);
        testkit::awaitTask(lifecycle.resume());
        m_bloc = lifecycle.session()->holder<NotificationsBloc>();

        testkit::awaitTask(lifecycle.loadSessionData({}));
        QTRY_COMPARE(state().data.size(), 3);
        QCOMPARE(state().status, BlocStatus::success);
        QCOMPARE(fetches(), 1);

        const std::weak_ptr<NotificationsBloc> first = m_bloc;
        m_bloc.reset();
        testkit::awaitTask(lifecycle.logout());
        m_f.settle();
        QVERIFY(first.expired());

        signInAgain();
        testkit::awaitTask(lifecycle.resume());
        m_bloc = lifecycle.session()->holder<NotificationsBloc>();
        QCOMPARE(state(), NotificationsState{});
        m_clock->advance(std::chrono::milliseconds(1000));
        testkit::awaitTask(lifecycle.loadSessionData({}));
        QTRY_COMPARE(ids(state()).size(), 3);
        QCOMPARE(fetches(), 2);
        QCOMPARE(state().unread, 3);
        QCOMPARE(ids(state()).first(), ids(made).last());
    }

    // The page's refresh: reset, a reloading load, then the watch again; stored changes
    // still show without another load.
    void refreshStaysLive()
    {
        signInWith(2);
        m_bloc->add(NotificationsWatchEvent{});
        load(true);
        QTRY_COMPARE(state().data.size(), 2);

        m_bloc->add(NotificationsResetEvent{});
        QCOMPARE(state(), NotificationsState{});
        load(true);
        m_bloc->add(NotificationsWatchEvent{});
        QTRY_COMPARE(state().data.size(), 2);

        storeNotification(QStringLiteral("local-1"), NotificationType::system, m_user.id);
        QTRY_COMPARE(state().data.size(), 3);
        QCOMPARE(state().unread, 3);
    }

    // Pages of 20: a short page sets the end, after which only a reload reads again.
    void pagesAndTheEnd_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<bool>("endAfterFirst");
        QTest::addColumn<int>("afterSecond");
        QTest::addColumn<int>("fetchesAfterSecond");
        QTest::newRow("19: one short page, the next load reads nothing") << 19 << 19 << true << 19 << 1;
        QTest::newRow("20: a full page, the next asks for more and ends") << 20 << 20 << false << 20 << 2;
        QTest::newRow("21: the second page brings the last one") << 21 << 20 << false << 21 << 2;
    }
    void pagesAndTheEnd()
    {
        QFETCH(int, stored);
        QFETCH(int, firstPage);
        QFETCH(bool, endAfterFirst);
        QFETCH(int, afterSecond);
        QFETCH(int, fetchesAfterSecond);
        const QJsonArray made = signInWith(stored);

        load(true);
        QTRY_COMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().data.size(), firstPage);
        QCOMPARE(state().hasReachedMax, endAfterFirst);
        QCOMPARE(fetches(), 1);

        load(false);
        QTRY_COMPARE(fetches(), fetchesAfterSecond);
        QTRY_COMPARE(state().data.size(), afterSecond);
        QTRY_VERIFY(state().hasReachedMax);
        QStringList newestFirst = ids(made);
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(ids(state()), newestFirst);

        // At the end a reload still runs, from the newest.
        load(true);
        QTRY_COMPARE(fetches(), fetchesAfterSecond + 1);
        QTRY_COMPARE(state().data.size(), firstPage);
        QCOMPARE(ids(state()).first(), newestFirst.first());
    }

    // Loads that come while one runs, or in a burst, read no page twice; with the watch
    // showing what the fetch stored, no row is listed twice either.
    void pagingNeverLoadsAPageTwice()
    {
        signInWith(45);
        m_bloc->add(NotificationsWatchEvent{});
        load(true);
        QTRY_COMPARE(fetches(), 1);
        QTRY_COMPARE(state().data.size(), 20);
        // The watch may have shown the stored page first: the load itself is done too.
        m_f.settle();

        // A burst inside the throttle window, and one past it while the first still runs.
        m_clock->advance(std::chrono::milliseconds(1000));
        m_bloc->add(NotificationsLoadEvent{false});
        m_bloc->add(NotificationsLoadEvent{false});
        m_clock->advance(std::chrono::milliseconds(1000));
        m_bloc->add(NotificationsLoadEvent{false});
        QTRY_COMPARE(state().data.size(), 40);
        m_f.settle();
        QCOMPARE(fetches(), 2);
        const QJsonArray calls = notificationCalls();
        QStringList cursors;
        for (const QJsonValue &call : calls)
            cursors << call.toObject().value(QLatin1String("query")).toObject().value(QLatin1String("from")).toString();
        QCOMPARE(cursors.removeDuplicates(), 0);

        load(false);
        QTRY_COMPARE(state().data.size(), 45);
        QTRY_VERIFY(state().hasReachedMax);
        const QStringList shown = ids(state());
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 45);
    }

    // The server confirms read-all, the client marks its rows, the watch brings unread to 0.
    void readAllDropsUnreadToZero()
    {
        signInWith(4);
        m_bloc->add(NotificationsWatchEvent{});
        load(true);
        QTRY_COMPARE(state().unread, 4);
        m_f.service->invoke(QStringLiteral("user:read_all_notifications"));
        QTRY_COMPARE(state().unread, 0);
        QCOMPARE(state().data.size(), 4);
    }

    // A failed page keeps the list, turns the status to failure and is answered in the handler:
    // reported once, nothing reaches the base as an unhandled failure.
    void aFailedLoadKeepsTheListAndIsAnswered()
    {
        auto reporter = std::make_shared<UncaughtReporter>();
        setErrorReporter(reporter);
        LogCapture log;
        signInWith(3);
        load(true);
        QTRY_COMPARE(state().data.size(), 3);

        m_f.backend.failRoute(QStringLiteral("/notifications"), 500, 1);
        load(true);
        QTRY_COMPARE(state().status, BlocStatus::failure);
        QCOMPARE(state().data.size(), 3);
        QCOMPARE(reporter->contexts, QStringList{QStringLiteral("NotificationsBloc")});
        QCOMPARE(log.count(AppLogger::Level::error, QStringLiteral("NotificationsBloc: loading notifications failed")),
                 1);
        QCOMPARE(log.count(AppLogger::Level::error, QStringLiteral("NotificationsBloc: handling")), 0);

        load(true);
        QTRY_COMPARE(state().status, BlocStatus::success);
    }
};

QTEST_GUILESS_MAIN(TestNotificationsBloc)
#include "test_notifications_bloc.moc"
