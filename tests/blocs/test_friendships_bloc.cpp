// The friends list's state holder over the real store file and the socket.io test backend: real
// players and their friendships on the backend, pages read back from the store.
#include "blocs/friends/friendships_bloc.h"
#include "platform/error_reporter.h"
#include "realtime/realtime_fixture.h"
#include "support/recording_reporter.h"

using namespace realtimetest;

namespace {

UserData named(const QString &name)
{
    UserData user;
    user.id = name;
    user.name = name;
    return user;
}

QStringList namesOf(const QList<UserData> &users)
{
    QStringList names;
    for (const UserData &user : users)
        names << user.name;
    return names;
}

} // namespace

class TestFriendshipsBloc : public QObject
{
    Q_OBJECT

    RealtimeFixture m_f;
    std::unique_ptr<FriendshipsBloc> m_bloc;
    TestBackend::User m_me;
    QStringList m_friendNames; // as the backend holds them, oldest friendship first
    int m_serial = 0;
    qsizetype m_callsBefore = 0;

    // A fresh player with `count` friends made one after the other, signed in.
    void signInWithFriends(int count, const QStringList &names = {})
    {
        m_me = m_f.backend.createUser(QStringLiteral("fb%1").arg(++m_serial));
        m_friendNames.clear();
        for (int i = 0; i < count; ++i) {
            const QString name
                = i < names.size() ? names.at(i) : QStringLiteral("Friend %1").arg(i, 2, 10, QChar(u'0'));
            const TestBackend::User friendUser
                = m_f.backend.createUser(QStringLiteral("fb%1f%2").arg(m_serial).arg(i), {{"name", name}});
            m_f.backend.befriend(m_me.id, friendUser.id);
            m_friendNames << name;
        }
        m_f.signIn(m_me);
        m_callsBefore = m_f.backend.requests(QStringLiteral("/friendship/all")).size();
    }

    // The pages asked for since sign-in.
    QList<int> pagesAsked()
    {
        const QJsonArray all = m_f.backend.requests(QStringLiteral("/friendship/all"));
        QList<int> pages;
        for (qsizetype i = m_callsBefore; i < all.size(); ++i)
            pages << all.at(i)
                         .toObject()
                         .value(QLatin1String("query"))
                         .toObject()
                         .value(QLatin1String("page"))
                         .toString()
                         .toInt();
        return pages;
    }

    // Loads and waits until the holder is no longer busy.
    void loadAndWait(bool reload = false)
    {
        m_bloc->add(FriendshipsLoadEvent{reload});
        QTRY_VERIFY(!m_bloc->isLoading());
        m_f.settle();
    }

    const FriendshipsState &state() const { return m_bloc->state(); }

private slots:
    void initTestCase()
    {
        QString error;
        if (!m_f.setUp(error))
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_f.clearStore();
        m_bloc = std::make_unique<FriendshipsBloc>();
    }

    void cleanup()
    {
        m_bloc.reset();
        m_f.settle();
        setErrorReporter(nullptr);
    }

    void sortsByLowerCasedName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("case ignored") << QStringList{"carol", "Bob", "alice"} << QStringList{"alice", "Bob", "carol"};
        QTest::newRow("same but for case keeps its order")
            << QStringList{"eve", "Eve", "dan"} << QStringList{"dan", "eve", "Eve"};
        // Code units, not the locale: a lower-cased accent comes after z.
        QTest::newRow("code units") << QStringList{"Élan", "zoe", "Ana"} << QStringList{"Ana", "zoe", "Élan"};
    }

    void sortsByLowerCasedName()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        QList<UserData> users;
        for (const QString &name : names)
            users << named(name);
        sortFriendsByName(users);
        QCOMPARE(namesOf(users), sorted);
    }

    // A full page leaves more to come; a short one is the end, and loads without reload stop.
    void pagesAndTheEnd_data()
    {
        QTest::addColumn<int>("friends");
        QTest::addColumn<bool>("ended");
        QTest::newRow("20 friendships") << 20 << false;
        QTest::newRow("19 friendships") << 19 << true;
    }

    void pagesAndTheEnd()
    {
        QFETCH(int, friends);
        QFETCH(bool, ended);
        signInWithFriends(friends);
        loadAndWait();
        QCOMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().page, 2);
        QCOMPARE(state().hasReachedMax, ended);
        QCOMPARE(state().friends.size(), friends);
        QStringList expected = m_friendNames;
        std::sort(expected.begin(), expected.end(),
                  [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
        QCOMPARE(namesOf(state().friends), expected);
        loadAndWait();
        QCOMPARE(pagesAsked(), ended ? QList<int>{1} : QList<int>({1, 2}));
    }

    // Each page is sorted by itself and appended: the list reads as pages of newest friendships.
    // A reload after three pages asks for page 1 again and shows only that page.
    void reloadAfterThreePagesStartsOver()
    {
        signInWithFriends(45);
        loadAndWait();
        loadAndWait();
        loadAndWait();
        QCOMPARE(state().friends.size(), 45);
        QVERIFY(state().hasReachedMax);
        QCOMPARE(state().page, 4);
        // Newest friendships first: page 1 holds the last 20 made, in name order.
        QStringList firstPage = m_friendNames.mid(25);
        std::sort(firstPage.begin(), firstPage.end());
        QCOMPARE(namesOf(state().friends.mid(0, 20)), firstPage);

        loadAndWait(true);
        QCOMPARE(pagesAsked(), QList<int>({1, 2, 3, 1}));
        QCOMPARE(state().page, 2);
        QVERIFY(!state().hasReachedMax);
        QCOMPARE(namesOf(state().friends), firstPage);
    }

    // The grid asks on every scroll movement near its end: a load that arrives while one runs
    // is dropped, so no page is shown twice.
    void overlappingLoadsGiveOnePage()
    {
        signInWithFriends(25);
        m_bloc->add(FriendshipsLoadEvent{false});
        m_bloc->add(FriendshipsLoadEvent{false});
        m_bloc->add(FriendshipsLoadEvent{false});
        QTRY_VERIFY(!m_bloc->isLoading());
        m_f.settle();
        QCOMPARE(pagesAsked(), QList<int>{1});
        QCOMPARE(state().friends.size(), 20);
        QCOMPARE(state().page, 2);
    }

    // The refresh while a load runs: what that load brings is not shown over the new start.
    void aResetDropsTheLoadUnderWay()
    {
        signInWithFriends(3);
        m_bloc->add(FriendshipsLoadEvent{false});
        m_bloc->add(FriendshipsResetEvent{});
        m_bloc->add(FriendshipsLoadEvent{true});
        QTRY_VERIFY(!m_bloc->isLoading());
        m_f.settle();
        QCOMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().friends.size(), 3);
        QCOMPARE(state().page, 2);
    }

    // A stored friendship whose user neither the store nor the backend has: no entry, but the
    // page still counts it for the end.
    void aFriendshipWithoutItsUserAddsNoEntry()
    {
        signInWithFriends(19);
        FriendshipCompanion ghost;
        ghost.id = QStringLiteral("f-ghost");
        ghost.user = QStringLiteral("u-nobody");
        ghost.status = FriendshipStatus::alive;
        ghost.createdAt = QDateTime::currentDateTime().addDays(1);
        ghost.lastUpdated = QDateTime::currentDateTime();
        store(ghost);
        loadAndWait();
        QCOMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().friends.size(), 19);
        QVERIFY(!state().hasReachedMax);
        QCOMPARE(state().page, 2);
    }

    // A failed page is logged and reported by the handler, keeps what was shown and the page,
    // and the holder goes on: the next load asks for the same page.
    void aFailedPageKeepsTheListAndTheHolder()
    {
        auto reporter = std::make_shared<UncaughtReporter>();
        setErrorReporter(reporter);
        LogCapture log;
        signInWithFriends(25);
        loadAndWait();
        QCOMPARE(state().friends.size(), 20);
        m_f.backend.failRoute(QStringLiteral("/friendship/all"), 500, 1);
        loadAndWait();
        QCOMPARE(state().status, BlocStatus::failure);
        QCOMPARE(state().friends.size(), 20);
        QCOMPARE(state().page, 2);
        QCOMPARE(reporter->contexts, QStringList{QStringLiteral("FriendshipsBloc")});
        QCOMPARE(log.count(AppLogger::Level::error, QStringLiteral("FriendshipsBloc: loading friendships failed")), 1);
        QCOMPARE(log.count(AppLogger::Level::error, QStringLiteral("FriendshipsBloc: handling")), 0);
        loadAndWait();
        QCOMPARE(state().status, BlocStatus::success);
        QCOMPARE(state().friends.size(), 25);
        QCOMPARE(pagesAsked(), QList<int>({1, 2, 2}));
    }
};

QTEST_GUILESS_MAIN(TestFriendshipsBloc)
#include "test_friendships_bloc.moc"
