/*
 * Checks how a NotificationRepository pages, writes and streams notifications, with a local store
 * and a scripted backend behind it. Pages come from the store, newest first, and the backend is
 * asked when a page after a cursor comes up short or when the caller demands it. Writes that name
 * a sender also bring that user up to date, and fail if that can't be done. The tests share one
 * fixture and a fixed base date, and the tables are emptied before each test.
 */
#include "database/conversions.h"
#include "repositories/notification_repository.h"
#include "repositories/repo_test_kit.h"

#include <QUrlQuery>

using repotest::Fixture;

class TestNotificationRepository : public QObject
{
    Q_OBJECT

private:
    Fixture f;
    const QDateTime base = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

    // Pads the number to two digits, so 7 gives n07 and the ids sort as text in the same order as
    // their numbers.
    QString nid(int i) const { return QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')); }

    // 45 notifications, n00 the newest, one minute apart.
    void store45(NotificationRepository &repo)
    {
        QList<NotificationCompanion> rows;
        // Each step goes back 60 seconds from base, so n00 is at 12:00 and n44 at 11:16.
        for (int i = 0; i < 45; ++i)
            rows << toNotificationCompanion(
                UserNotification::fromJson(repotest::notificationJson(nid(i), base.addSecs(-60 * i))));
        // These notifications name no sender, so saving them makes no request. The request counts
        // in keysetPages rely on that.
        f.await(repo.saveNotifications(rows));
    }

    static QStringList ids(const QList<NotificationWithSender> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result << row.notification.id;
        return result;
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        f.reset();
        // Users go as well as notifications, since a sender left by another test could still be
        // fresh and would not be fetched.
        auto job = [](StoreSession &s) {
            s.deleteAll(NotificationTable());
            s.deleteAll(UserTable());
        };
        f.await(f.db().write({}, std::move(job)));
    }

    // The cursor is the id of the last row already shown, and a page has 20 rows. Of the 45
    // stored, the first page is n00 to n19, the second n20 to n39, and only the five from n40 to
    // n44 are left for the third.
    void keysetPages()
    {
        NotificationRepository repo(f.db(), f.environment());
        store45(repo);
        const QList<NotificationWithSender> first = f.await(repo.getNotifications(std::nullopt, false));
        QCOMPARE(first.size(), 20);
        QCOMPARE(first.first().notification.id, nid(0));
        // An exactly full page after a cursor asks nothing.
        const QList<NotificationWithSender> second = f.await(repo.getNotifications(nid(19), false));
        QCOMPARE(second.size(), 20);
        QCOMPARE(second.first().notification.id, nid(20));
        QCOMPARE(f.server.requests().size(), 0);
        // A short page tops up from the backend, then reads again.
        f.route("GET", QStringLiteral("/notifications"),
                QJsonArray{repotest::notificationJson(QStringLiteral("older"), base.addDays(-30))});
        const QList<NotificationWithSender> third = f.await(repo.getNotifications(nid(39), false));
        QCOMPARE(f.server.requests().size(), 1);
        // The backend is asked from the caller's own cursor, n39, and not from the last stored
        // row, n44.
        QCOMPARE(QUrlQuery(f.server.lastRequest().query).queryItemValue(QStringLiteral("from")), nid(39));
        // Five stored rows and the fetched one, which is 30 days older and so comes last.
        QCOMPARE(third.size(), 6);
        QCOMPARE(third.last().notification.id, QStringLiteral("older"));
        // A failed top-up fails the page.
        f.route("GET", QStringLiteral("/notifications"), ScriptedReply::dropped());
        kit::LogCapture log;
        // The page after n39 still has only six rows, so the backend is asked again. Its failure
        // is thrown although those six could have been shown.
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(repo.getNotifications(nid(39), false)));
        QVERIFY(log.contains(QStringLiteral("NotificationRepository: Error in getNotifications: ")));
        // The first page is full in the store, so it is the true argument that forces the request
        // which fails here.
        QVERIFY_THROWS_EXCEPTION(HttpError, f.await(repo.getNotifications(std::nullopt, true)));
    }

    void equalDatesOrderById()
    {
        NotificationRepository repo(f.db(), f.environment());
        f.await(repo.saveNotifications(
            {toNotificationCompanion(UserNotification::fromJson(repotest::notificationJson(QStringLiteral("a"), base))),
             toNotificationCompanion(
                 UserNotification::fromJson(repotest::notificationJson(QStringLiteral("b"), base)))}));
        // Within one date the higher id comes first, so b stands before a.
        QCOMPARE(ids(f.await(repo.getNotifications(std::nullopt, false))), (QStringList{"b", "a"}));
        f.route("GET", QStringLiteral("/notifications"), QJsonArray{});
        // Both rows have the same date, so the cursor has to compare ids too: by date alone, a
        // would be skipped or b repeated.
        QCOMPARE(ids(f.await(repo.getNotifications(QStringLiteral("b"), false))), QStringList{"a"});
        // An unknown cursor gives the first page, after asking the backend.
        QCOMPARE(ids(f.await(repo.getNotifications(QStringLiteral("zz"), false))), (QStringList{"b", "a"}));
        // The two requests belong to the two reads with a cursor. The first read asked nothing
        // although its page was short, because it had no cursor and did not demand a refresh.
        QCOMPARE(f.server.requests().size(), 2);
    }

    void sendersAreFetchedAndRefreshed()
    {
        NotificationRepository repo(f.db(), f.environment());
        f.route("GET", QStringLiteral("/user/info/s1"),
                repotest::userJson(QStringLiteral("s1"), QStringLiteral("New")));
        // The stored sender is two hours old, which is stale enough for the write below to fetch
        // it again. The name tells which copy the page shows.
        f.await(f.db().insertOrUpdate(
            repotest::storedUser(QStringLiteral("s1"), f.now.addSecs(-2 * 3600), QStringLiteral("Old"))));
        f.await(repo.createNotification(toNotificationCompanion(UserNotification::fromJson(
            repotest::notificationJson(QStringLiteral("x"), base, QStringLiteral("s1"), 1)))));
        f.await(repo.createNotification(toNotificationCompanion(
            UserNotification::fromJson(repotest::notificationJson(QStringLiteral("y"), base.addSecs(1))))));
        const QList<NotificationWithSender> rows = f.await(repo.getNotifications(std::nullopt, false));
        QCOMPARE(ids(rows), (QStringList{"y", "x"}));
        // y is one second newer, so it comes first, and it was saved without a sender.
        QVERIFY(!rows.first().sender);
        QCOMPARE(rows.last().sender->name, QStringLiteral("New"));
        // A failed sender refresh fails the write.
        f.now = f.now.addSecs(2 * 3600);
        // The clock has moved two more hours, so the copy named New is stale in turn and the write
        // has to ask for it.
        f.route("GET", QStringLiteral("/user/info/s1"), ScriptedReply::dropped());
        QVERIFY_THROWS_EXCEPTION(
            HttpError,
            f.await(repo.createNotification(toNotificationCompanion(UserNotification::fromJson(
                repotest::notificationJson(QStringLiteral("z"), base, QStringLiteral("s1"), 1))))));
        // Still x and y: the sender is refreshed before anything is kept, so z was not stored.
        QCOMPARE(f.await(repo.getNotifications(std::nullopt, false)).size(), 2);
    }

    void smallWrites()
    {
        NotificationRepository repo(f.db(), f.environment());
        f.route("POST", QStringLiteral("/user/info/multiple"), QJsonArray{repotest::userJson(QStringLiteral("s1"))});
        f.await(repo.saveNotifications({toNotificationCompanion(UserNotification::fromJson(repotest::notificationJson(
                                            QStringLiteral("r"), base, QStringLiteral("s1"), 1))),
                                        toNotificationCompanion(UserNotification::fromJson(repotest::notificationJson(
                                            QStringLiteral("i"), base, QStringLiteral("s1"), 2))),
                                        toNotificationCompanion(UserNotification::fromJson(repotest::notificationJson(
                                            QStringLiteral("s"), base, QStringLiteral("s1"), 0)))}));
        // All three rows come from s1 but just one is deleted, so the sender alone does not decide
        // which rows go.
        QCOMPARE(f.await(repo.deleteRequestNotifications(QStringLiteral("s1"))), qint64(1));
        QCOMPARE(f.await(repo.countUnread()), qint64(2));
        QCOMPARE(f.await(repo.markAllAsRead()), qint64(2));
        // Only rows still unread are changed and counted, so a second call returns 0.
        QCOMPARE(f.await(repo.markAllAsRead()), qint64(0));
        QCOMPARE(f.await(repo.countUnread()), qint64(0));
        QCOMPARE(f.await(repo.deleteNotification(QStringLiteral("i"))), qint64(1));
        // Of the three rows saved, one went with the requests and one by its id, which leaves one.
        QCOMPARE(f.await(repo.deleteAll()), qint64(1));
    }

    void streamDeliversSavedRows()
    {
        NotificationRepository repo(f.db(), f.environment());
        QList<QList<NotificationWithSender>> seen;
        WatchStream stream
            = repo.watchNotifications({[&seen](QList<NotificationWithSender> rows) { seen << rows; }, {}});
        // The first list comes from the empty table. Waiting for it keeps it apart from the list
        // that the fetch causes.
        QTRY_COMPARE(seen.size(), 1);
        f.route("GET", QStringLiteral("/notifications"),
                QJsonArray{repotest::notificationJson(QStringLiteral("a"), base),
                           repotest::notificationJson(QStringLiteral("b"), base.addSecs(5))});
        f.await(repo.fetchNotifications(std::nullopt));
        // The fetch returns no rows to the test; they are stored, and the stream then delivers
        // them with b first, being five seconds newer.
        QTRY_COMPARE(ids(seen.last()), (QStringList{"b", "a"}));
        stream.cancel();
        // Counted after the cancel and before the delete, so any further list could only come from
        // a stream still listening.
        const auto count = seen.size();
        f.await(repo.deleteAll());
        // A while for a change the cancelled stream should never hear.
        QTest::qWait(50);
        QCOMPARE(seen.size(), count);
    }
};

QTEST_GUILESS_MAIN(TestNotificationRepository)
#include "test_notification_repository.moc"
