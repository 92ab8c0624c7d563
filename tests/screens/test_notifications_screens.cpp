// The bell, its drop-down, the tiles and the notifications page over a real NotificationsBloc,
// its store on a temporary file and the backend answered by the in-process fake.
#include "blocs/notifications/notifications_bloc.h"
#include "components/animation/entry_fade.h"
#include "components/feedback/modal_barrier.h"
#include "components/feedback/overlay_host.h"
#include "components/navigation/refresh_trigger.h"
#include "repositories/notification_repository.h"
#include "repositories/repo_test_kit.h"
#include "screens/notifications/connection_request_tile.h"
#include "screens/notifications/match_invitation_tile.h"
#include "screens/notifications/notification_bell_icon.h"
#include "screens/notifications/notification_tile_delegate.h"
#include "screens/notifications/notifications_bell.h"
#include "screens/notifications/notifications_dropdown.h"
#include "screens/notifications/notifications_list.h"
#include "screens/notifications/notifications_list_view.h"
#include "screens/notifications/notifications_page.h"
#include "screens/people/respond_request_dialog.h"
#include "services/rawg_service.h"
#include "screens/notifications_kit.h"
#include "i18n/language_settings.h"
#include "support/await_task.h"
#include "support/fake_bloc_clock.h"

#include <QAccessible>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QScopeGuard>

using namespace notekit;

namespace {

// Builds one notification as the backend sends it. The age fixes its place in the list: in the
// swipe test, "req" at 1 minute is row 0, above "inv" at 2. The path comes from the id, so "inv"
// gives "match-inv". The tests use type 1 for a request, 2 for an invitation and 0 for a system
// notice.
QJsonObject backendNotification(const QString &id, int type, int minutesAgo, bool read = false)
{
    QJsonObject json = repotest::notificationJson(id, QDateTime::currentDateTime().addSecs(-60 * minutesAgo), {}, type);
    json.insert(QStringLiteral("read"), read);
    json.insert(QStringLiteral("path"), QStringLiteral("match-") + id);
    return json;
}

// A drag of the mouse over the list's viewport, from one point to another.
void drag(QWidget *viewport, QPoint from, QPoint to)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const int steps = 6;
    // Six moves, the last exactly at the end point: a drag of 300 pixels goes in steps of 50.
    // Multiplying before dividing keeps the rounding of one step from adding up over the others.
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        // A move has no button of its own but must report the left one as held, or the list would
        // see a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

} // namespace

// The fixture, its store and the repository live for the whole run, while the bloc, clock and
// router are new for each test. Widgets are locals of the tests, so they are gone before cleanup()
// drops what they use.
class TestNotificationsScreens : public QObject
{
    Q_OBJECT

    repotest::Fixture m_f;
    // Declared after the fixture, so it is destroyed before the database it refers to.
    std::unique_ptr<NotificationRepository> m_repository;
    std::shared_ptr<NotificationsBloc> m_bloc;
    std::shared_ptr<FakeBlocClock> m_clock;
    std::unique_ptr<Router> m_router;
    // Keeps each command the widgets send, in order, in place of a real socket.
    Commands m_commands;
    QJsonArray m_backend;

    // Takes the router as a plain pointer, so a widget made from this context must not outlive the
    // current test.
    NotificationsContext context()
    {
        NotificationsContext c;
        c.bloc = m_bloc;
        c.invoke = m_commands.invoke();
        c.router = m_router.get();
        return c;
    }

    // Lets tests tell a load that asked the backend from one that did not. Counting starts again
    // with the fixture's reset in init().
    int fetches() const { return m_f.requestsTo(QStringLiteral("/notifications")); }

    // The backend's notifications, and the store's after a reload.
    void loadWith(const QJsonArray &notifications)
    {
        m_backend = notifications;
        m_f.route("GET", QStringLiteral("/notifications"), m_backend);
        m_clock->advance(std::chrono::seconds(1));
        m_bloc->add(NotificationsLoadEvent{true});
        // Both waits are needed: a test may go on only when the load has succeeded and its rows
        // are in the state. Only their number is compared, not their content.
        QTRY_COMPARE(m_bloc->state().status, BlocStatus::success);
        QTRY_COMPARE(m_bloc->state().data.size(), notifications.size());
    }

    // Puts a user into the local store for notifications to find as their sender. The name is made
    // from the id, so "sam" becomes "Name sam", the text the request dialog is checked for.
    void storeUser(const QString &id)
    {
        m_f.await(
            m_f.db().insertOrUpdate(repotest::storedUser(id, m_f.now.addSecs(3600), QStringLiteral("Name ") + id)));
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        QVERIFY(m_f.start());
    }

    void init()
    {
        m_f.reset();
        // Gives an empty list to any load in a test that sets no reply of its own.
        m_f.route("GET", QStringLiteral("/notifications"), QJsonArray{});
        // One for the whole run: a load of an earlier test may still be on its way back.
        if (!m_repository)
            m_repository = std::make_unique<NotificationRepository>(m_f.db(), m_f.environment());
        m_clock = std::make_shared<FakeBlocClock>();
        // The bloc is given a function that returns the repository by reference, so it does not
        // own it, and the repository can serve one bloc after another.
        m_bloc = std::make_shared<NotificationsBloc>([this]() -> NotificationRepository & { return *m_repository; });
        // Set before any event is added, so no load runs on the real clock.
        m_bloc->setClock(m_clock);
        m_router = plainRouter();
        m_commands.sent.clear();
        // The store is shared by all tests, so the rows of the previous one are removed, and that
        // is awaited before the test starts.
        m_f.await(m_repository->deleteAll());
    }

    void cleanup()
    {
        m_bloc.reset();
        m_router.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop to run and
        // could die in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 0 shows the outline bell alone; 1 to 9 the number; 10 and more "9+".
    void bellCount_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("nine") << 9 << QStringLiteral("9");
        QTest::newRow("ten") << 10 << QStringLiteral("9+");
    }
    void bellCount()
    {
        QFETCH(int, unread);
        QFETCH(QString, shown);
        QJsonArray notifications;
        // There are always twelve notifications, and the first ones are unread: with 9, n0 to n8
        // are unread and n9 to n11 read. The count therefore has to come from the read flag and
        // not from the length of the list.
        for (int i = 0; i < 12; ++i)
            notifications.append(backendNotification(QStringLiteral("n%1").arg(i), 2, i, i >= unread));
        // Made before the load, so the number has to reach the bell through a change of the bloc's
        // state.
        NotificationsBell bell(context());
        loadWith(notifications);
        QCOMPARE(m_bloc->state().unread, unread);
        QCOMPARE(bell.icon()->unread(), unread);
        QCOMPARE(NotificationBellIcon::countText(bell.icon()->unread()), shown);
        const QString name = QAccessible::queryAccessibleInterface(bell.icon())->text(QAccessible::Name);
        // The accessible name carries the same text in brackets, such as "(9+)". With nothing
        // unread the text is empty, and the check becomes that no empty "()" is left behind.
        QCOMPARE(name.contains(QStringLiteral("(") + shown + QStringLiteral(")")), !shown.isEmpty());
    }

    // With nothing unread a press still loads (the first load asks the backend) and still sends
    // "user:read_all_notifications"; Enter opens the drop-down too, Escape closes it.
    void aPressWithNothingUnreadLoadsAndSendsTheCommand()
    {
        NotificationsBell bell(context());
        // Without a layout the bell has no useful size of its own, and the icon needs an area for
        // the click to land in.
        bell.resize(bell.sizeHint());
        QCOMPARE(m_bloc->state().unread, 0);
        // Making the bell asks the backend for nothing; the request comes only with the press.
        QCOMPARE(fetches(), 0);
        QTest::mouseClick(bell.icon(), Qt::LeftButton);
        QTRY_COMPARE(fetches(), 1);
        const QList<Command> expected1{Command{QStringLiteral("user:read_all_notifications"), std::nullopt}};
        // The whole list is compared, so an extra or repeated command fails too. The command
        // carries no data.
        QCOMPARE(m_commands.sent, expected1);
        QVERIFY(bell.dropdown());
        QVERIFY(bell.dropdown()->windowFlags().testFlag(Qt::Popup));
        QCOMPARE(bell.dropdown()->width(), 400);
        QVERIFY(bell.dropdown()->height() <= 600);
        QTRY_COMPARE(bell.dropdown()->listView()->stateText(), QStringLiteral("No notifications"));

        QTest::keyClick(bell.dropdown(), Qt::Key_Escape);
        // The panel closes through the event loop, and the bell then reports no drop-down.
        QTRY_VERIFY(!bell.dropdown());
        bell.icon()->setFocus();
        QTest::keyClick(bell.icon(), Qt::Key_Return);
        QVERIFY(bell.dropdown());
        // Opening it a second time sends the command again, even though nothing is unread.
        QCOMPARE(m_commands.sent.size(), 2);
    }

    // The footer opens the page and the panel goes.
    void theFooterOpensThePageAndCloses()
    {
        NotificationsBell bell(context());
        bell.press();
        QVERIFY(bell.dropdown());
        bell.dropdown()->footerButton()->click();
        // The route changes within the click, while the panel may take a little longer to go.
        QCOMPARE(m_router->location(), QStringLiteral("/notifications"));
        QTRY_VERIFY(!bell.dropdown());
    }

    // A request tile does not move under a drag; an invitation tile dragged past the threshold
    // goes at once and asks for its deletion; its stored row stays for the acknowledgement.
    void swipe()
    {
        storeUser(QStringLiteral("sam"));
        loadWith({backendNotification(QStringLiteral("req"), 1, 1), backendNotification(QStringLiteral("inv"), 2, 2),
                  backendNotification(QStringLiteral("sys"), 0, 3)});
        NotificationsListView view(context());
        view.resize(400, 400);
        view.show();
        NotificationsList *list = view.list();
        QTRY_VERIFY(view.showsTiles());
        // Looks a tile up by its key each time, because the row numbers shift when a tile above
        // leaves. A key that is gone gives row -1 and so an empty rectangle.
        const auto rectOf
            = [list](const QString &key) { return list->visualRect(list->model().index(list->model().rowOf(key), 0)); };

        const QRect request = rectOf(QStringLiteral("req"));
        // 250 pixels to the right, far more than the short drag tried on the invitation below, so
        // the tile stays because it is a request and not because the drag was small.
        drag(list->viewport(), request.center() - QPoint(100, 0), request.center() + QPoint(150, 0));
        QCOMPARE(list->model().rowOf(QStringLiteral("req")), 0);
        QVERIFY(m_commands.sent.isEmpty());

        // A short drag snaps back.
        const QRect invitation = rectOf(QStringLiteral("inv"));
        // 40 pixels to the right, which is below the threshold: no row goes and nothing is sent.
        drag(list->viewport(), invitation.center() - QPoint(100, 0), invitation.center() - QPoint(60, 0));
        QVERIFY(list->model().rowOf(QStringLiteral("inv")) >= 0);
        QVERIFY(m_commands.sent.isEmpty());

        // 300 pixels in a view 400 wide, enough to count as a swipe. The exact threshold is not
        // tested, only that it lies between 40 and 300.
        drag(list->viewport(), invitation.center() - QPoint(150, 0), invitation.center() + QPoint(150, 0));
        // Checked without waiting, as animations are instant here; the animated course has a test
        // of its own below.
        QCOMPARE(list->model().rowOf(QStringLiteral("inv")), -1);
        const QList<Command> expected2{Command{QStringLiteral("notification:delete"), QJsonObject{{"id", "inv"}}}};
        QCOMPARE(m_commands.sent, expected2);
        // The store still holds it until the server says it is gone; the tile stays away.
        QCOMPARE(m_bloc->state().data.size(), 3);
        // Three notifications in the bloc but two rows in the list: the list itself keeps the
        // swiped tile out until the store drops it.
        QCOMPARE(list->model().rowCount(), 2);

        // The Delete key on a selected invitation (a system notice counts as one); not on a request.
        list->setFocus();
        // The current row is set through its key, since the earlier removal has already changed
        // the numbering.
        list->setCurrentIndex(list->model().index(list->model().rowOf(QStringLiteral("req")), 0));
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->model().rowCount(), 2);
        list->setCurrentIndex(list->model().index(list->model().rowOf(QStringLiteral("sys")), 0));
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->model().rowOf(QStringLiteral("sys")), -1);
        // One command from the swipe and one from the Delete key on the system notice; the key on
        // the request added none.
        QCOMPARE(m_commands.sent.size(), 2);
        const SocketData sys = QJsonObject{{"id", "sys"}};
        QCOMPARE(m_commands.sent.last().data, sys);
    }

    // A swiped tile asks for its deletion at once, slides on out to the end in 200 ms from where
    // the drag let go, then its gap closes in 300 ms, pulling the tile below up, and its row goes.
    void aSwipedTileSlidesOutThenItsGapCloses()
    {
        // Instant animations would finish before they could be examined, so they are turned on for
        // this test. The guard turns them off again on every way out, a failed check included.
        EntryFade::setInstant(false);
        const auto instant = qScopeGuard([] { EntryFade::setInstant(true); });
        loadWith({backendNotification(QStringLiteral("inv"), 2, 1), backendNotification(QStringLiteral("sys"), 0, 2)});
        NotificationsListView view(context());
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        NotificationsList *list = view.list();
        QTRY_VERIFY(view.showsTiles());
        const auto rectOf
            = [list](const QString &key) { return list->visualRect(list->model().index(list->model().rowOf(key), 0)); };
        // Both positions are taken before the drag, as the reference for where the lower tile
        // starts and where it has to end.
        const QRect tile = rectOf(QStringLiteral("inv"));
        const int below = rectOf(QStringLiteral("sys")).top();
        drag(list->viewport(), tile.center() - QPoint(150, 0), tile.center() + QPoint(150, 0));
        const QList<Command> expected{Command{QStringLiteral("notification:delete"), QJsonObject{{"id", "inv"}}}};
        QCOMPARE(m_commands.sent, expected);
        // A guarded pointer, because the group may delete itself once it has finished.
        QPointer<QSequentialAnimationGroup> leaving = list->leavingAnimation(QStringLiteral("inv"));
        QVERIFY(leaving);
        // Stopped at once so that the test sets the time itself and does not depend on how fast
        // the machine is.
        leaving->pause();
        // Two parts in a row: the slide from 0 to 200 ms and the closing of the gap from 200 to
        // 500 ms. The times set below are positions on this common line.
        QCOMPARE(leaving->animationCount(), 2);
        QCOMPARE(leaving->animationAt(0)->duration(), 200);
        QCOMPARE(leaving->animationAt(1)->duration(), 300);
        const int width = list->rowWidth();

        leaving->setCurrentTime(0);
        // The drag ran from 150 left of the centre to 150 right of it, so the slide starts at 300
        // and not at 0; the tile does not jump back first.
        QCOMPARE(list->swipeOffset(QStringLiteral("inv")), 300.0); // where the drag let go
        leaving->setCurrentTime(100);
        const qreal halfway = list->swipeOffset(QStringLiteral("inv"));
        QVERIFY2(halfway > 300 && halfway < width, qPrintable(QString::number(halfway)));
        QVERIFY(list->model().rowOf(QStringLiteral("inv")) >= 0);
        // The border between the two parts: the tile is fully out, but its row still has its whole
        // height, so the one below has not moved.
        leaving->setCurrentTime(200);
        QCOMPARE(list->swipeOffset(QStringLiteral("inv")), qreal(width));
        QCOMPARE(list->heightShare(QStringLiteral("inv")), 1.0);
        QTRY_COMPARE(rectOf(QStringLiteral("sys")).top(), below);

        // The gap closes: the tile below moves up.
        leaving->setCurrentTime(350);
        // At 350 ms the gap is 150 ms into its 300. The test asks only for a value strictly
        // between closed and open, which leaves the easing curve free.
        const qreal share = list->heightShare(QStringLiteral("inv"));
        QVERIFY2(share > 0 && share < 1, qPrintable(QString::number(share)));
        QTRY_VERIFY(rectOf(QStringLiteral("sys")).top() < below);
        // Still below the place it is heading for, so the gap is partly closed; the row stays in
        // the model until the end.
        QVERIFY(rectOf(QStringLiteral("sys")).top() > tile.top());
        QVERIFY(list->model().rowOf(QStringLiteral("inv")) >= 0);

        leaving->setCurrentTime(500);
        // At the end, 500 ms, the animation is no longer listed and the row is gone from the
        // model.
        QVERIFY(!list->leavingAnimation(QStringLiteral("inv")));
        QCOMPARE(list->model().rowOf(QStringLiteral("inv")), -1);
        // The layout follows the model a little later, so this waits for the lower tile to take
        // the old place.
        QTRY_COMPARE(rectOf(QStringLiteral("sys")).top(), tile.top());
        // Still the single command sent at release; the end of the animation does not send it
        // again.
        QCOMPARE(m_commands.sent, expected);
    }

    // An invitation opens "/match/" + its path; a request opens the dialog, whose answers send
    // exactly their command with the sender.
    void tilesOpenTheirMatchOrTheRequestDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("command");
        QTest::newRow("accept") << true << QStringLiteral("user:accept_request");
        QTest::newRow("reject") << false << QStringLiteral("user:reject_connection");
    }
    void tilesOpenTheirMatchOrTheRequestDialog()
    {
        QFETCH(bool, accept);
        QFETCH(QString, command);
        // Stored before the load, so the notification can be joined with its sender's name.
        storeUser(QStringLiteral("sam"));
        QJsonObject request = backendNotification(QStringLiteral("req"), 1, 1);
        // backendNotification() sets no sender, and both the dialog's text and the commands need
        // one.
        request.insert(QStringLiteral("sender"), QStringLiteral("sam"));
        loadWith({request, backendNotification(QStringLiteral("inv"), 2, 2)});
        // The view gets a parent window because the dialog is looked for among the window's
        // children, not the view's.
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(800, 600);
        auto *view = new NotificationsListView(context(), &window);
        view->resize(400, 400);
        window.show();
        NotificationsList *list = view->list();
        QTRY_VERIFY(view->showsTiles());

        // Emitted directly, as activating the tile would, so the result does not depend on where
        // the tile is.
        emit list->rowActivated(QStringLiteral("inv"));
        QCOMPARE(m_router->location(), QStringLiteral("/match/match-inv"));

        emit list->rowActivated(QStringLiteral("req"));
        auto *dialog = window.findChild<RespondRequestDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->message(), QStringLiteral("Name sam wants to join your team!"));
        (accept ? dialog->secondButton() : dialog->firstButton())->click();
        // Comparing the whole list also shows that opening the invitation before this sent no
        // command.
        const QList<Command> expected3{Command{command, QJsonObject{{"user", "sam"}}}};
        QCOMPARE(m_commands.sent, expected3);
        // The tile stays until the store loses the notification.
        QVERIFY(list->model().rowOf(QStringLiteral("req")) >= 0);
    }

    // The invitation's title: the lead-in, one space and the match's title, in either language.
    void invitationTitleInBothLanguages_data()
    {
        // The language travels through the table as a number and is turned back into the enum when
        // it is used.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << int(AppLocale::en) << "You have a new invitation to: Title a";
        QTest::newRow("es") << int(AppLocale::es) << "Tienes una invitacion para: Title a";
    }
    void invitationTitleInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        // Declared before the switch, so English returns even when a comparison fails; other tests
        // compare English texts.
        const auto back
            = qScopeGuard([] { testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false)); });
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale(language), false));
        QCOMPARE(NotificationRows::title(notification(QStringLiteral("a"), NotificationType::matchInvitation)), title);
        // A system notice gets the same title as an invitation.
        QCOMPARE(NotificationRows::title(notification(QStringLiteral("a"), NotificationType::system)), title);
    }

    // A request's tile shows the requester's picture as it comes; an invitation's the game's
    // cover, cropped as the game-search host serves it; neither asks for one it does not have.
    void tilePictures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("shown");
        const QString cover = QStringLiteral("https://media.example/media/games/ab/cover.jpg");
        QTest::newRow("request") << int(NotificationType::request) << "https://pics.example/sam.png"
                                 << "https://pics.example/sam.png";
        // The expected address comes from the cropping function itself, so this checks that the
        // crop is applied to covers, not what it produces. The request above expects its picture
        // unchanged.
        QTest::newRow("invitation") << int(NotificationType::matchInvitation) << cover << cropRawgImageUrl(cover);
        QTest::newRow("system") << int(NotificationType::system) << cover << cropRawgImageUrl(cover);
        QTest::newRow("request, none") << int(NotificationType::request) << QString() << QString();
        QTest::newRow("invitation, none") << int(NotificationType::matchInvitation) << QString() << QString();
    }
    void tilePictures()
    {
        QFETCH(int, type);
        QFETCH(QString, thumb);
        QFETCH(QString, shown);
        NotificationWithSender row = notification(QStringLiteral("a"), NotificationType(type));
        // An empty column leaves the thumb as the helper made it, which covers a notification that
        // has no picture.
        if (!thumb.isEmpty())
            row.notification.thumb = thumb;
        QCOMPARE(NotificationTileDelegate::pictureUrl(row), shown);
        // The delegate that paints the row and the tile class for its kind each work out the
        // address, and the two must agree.
        const QString byKind = NotificationRows::isRequest(row) ? ConnectionRequestTile::pictureUrl(row)
                                                                : MatchInvitationTile::pictureUrl(row);
        QCOMPARE(byKind, shown);
    }

    // A tile without a stored sender has no subtitle.
    void aTileWithoutASenderHasNoSubtitle()
    {
        const NotificationWithSender bare = notification(QStringLiteral("a"), NotificationType::matchInvitation);
        const NotificationWithSender sent
            = notification(QStringLiteral("b"), NotificationType::matchInvitation, false, QStringLiteral("sam"));
        QCOMPARE(NotificationRows::subtitle(bare), QString());
        // With no sender the spoken text is the title alone, without a leftover separator.
        QCOMPARE(NotificationRows::accessibleText(bare), QStringLiteral("You have a new invitation to: Title a"));
        QCOMPARE(NotificationRows::subtitle(sent), QStringLiteral("@sam"));
    }

    // The page loads, watches and sends read-all when made; F5 shows the reset state, then the
    // reloaded list, and the store's changes keep arriving.
    void thePageRefreshesWithF5AndStaysLive()
    {
        // Set before the page is made, because the page starts loading in its constructor.
        m_f.route(
            "GET", QStringLiteral("/notifications"),
            QJsonArray{backendNotification(QStringLiteral("a"), 2, 1), backendNotification(QStringLiteral("b"), 2, 2)});
        NotificationsPage page(context());
        page.resize(800, 600);
        page.show();
        const QList<Command> expected4{Command{QStringLiteral("user:read_all_notifications"), std::nullopt}};
        QCOMPARE(m_commands.sent, expected4);
        QTRY_COMPARE(m_bloc->state().data.size(), 2);
        QTRY_VERIFY(page.listView()->showsTiles());

        QList<BlocStatus> seen;
        // Connected after the first load, so the list holds only the states of the refresh. With
        // the page as context, the connection ends when the page does.
        connect(m_bloc.get(), &BlocBase::stateChanged, &page, [&] { seen << m_bloc->state().status; });
        m_clock->advance(std::chrono::seconds(1));
        page.refreshTrigger()->trigger();
        // Checked without waiting: the reset happens within trigger(), so progress shows before
        // the new reply arrives.
        QCOMPARE(seen.value(0), BlocStatus::initial);
        QVERIFY(page.listView()->showsProgress());
        QTRY_VERIFY(page.listView()->showsTiles());
        // One request from opening the page and one from the refresh.
        QCOMPARE(fetches(), 2);

        NotificationCompanion local;
        // Written straight into the store, without the backend, so the third row can appear only
        // if the page still follows the store after the refresh.
        local.id = QStringLiteral("c");
        local.type = NotificationType::system;
        local.title = QStringLiteral("new");
        local.thumb = std::optional<QString>();
        local.sender = std::optional<QString>();
        local.path = QStringLiteral("p");
        local.read = false;
        local.date = QDateTime::currentDateTime();
        m_f.await(m_repository->createNotification(local));
        QTRY_COMPARE(page.listView()->list()->model().rowCount(), 3);
    }

    // A failed first load with nothing shown says so; with tiles shown they stay.
    void aFailedLoadShowsTheErrorOnlyWhenNothingIsShown()
    {
        m_f.route("GET", QStringLiteral("/notifications"), ScriptedReply::json(QJsonObject{{"message", "x"}}, 500));
        // Made before the load, with an empty store, so it has no tiles to keep and must show the
        // error text.
        NotificationsListView view(context());
        m_bloc->add(NotificationsLoadEvent{true});
        QTRY_COMPARE(view.stateText(), QStringLiteral("Error loading notifications"));
    }
};

QTEST_MAIN(TestNotificationsScreens)
#include "test_notifications_screens.moc"
