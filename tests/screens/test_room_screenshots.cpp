// Renders the live room offscreen, in both languages and at both window sizes, into PNG files:
// the match page's card, the room page in each status, the stage alone, with three others and
// with a shared screen, the device menu, and the side bar's controls collapsed and expanded.
// scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set; it fails when any of them
// makes Qt warn.

#include "components/forms/dropdown_menu.h"
#include "components/style/app_style.h"
#include "i18n/language_settings.h"
#include "screens/room/device_select_button.h"
#include "screens/room/live_room_card.h"
#include "screens/room/live_room_stage.h"
#include "screens/room/participant_tile.h"
#include "screens/room/room_controls.h"
#include "screens/room/room_popup_menu.h"
#include "screens/room/sidebar_room_controls.h"
#include "screens/room_kit.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace roomkit;

// Warnings are recorded from the first slot to the last and checked once in cleanupTestCase(), so
// a Qt warning fails the run at its end, not in the slot that raised it.
class TestRoomScreenshots : public QObject
{
    Q_OBJECT

    QDir m_out;

    // Runs the event loop eight times with a wait of 5 ms each, at least 40 ms in all. One pass is
    // not enough when handling an event posts another, as layouts and repaints do.
    static void settle()
    {
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::processEvents();
            // Timers of the page run between the passes.
            QTest::qWait(5);
        }
    }

    // A failed QVERIFY2 returns from save() only. The failure is recorded, but the slot that
    // called it goes on to its next picture.
    void save(QWidget *widget, const QString &name, AppLocale language)
    {
        settle();
        const QString file = m_out.filePath(QStringLiteral("%1-%2.png").arg(name, languageCode(language)));
        QVERIFY2(widget->grab().save(file), qPrintable(file));
    }

    // The language is set before run() so that the widgets are built in it. A QVERIFY that fails
    // inside run() leaves that call only, and the other language is still rendered.
    template<typename Run>
    void inBothLanguages(Run run)
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            run(language);
            // Objects given to deleteLater() during run() are destroyed here, so none of them is
            // left to react to the next change of language.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The room page of a world at both window sizes.
    void savePage(RoomWorld &world, const QString &name, AppLocale language)
    {
        // Only the width goes into the file name, because both heights are 800. The outlet is left
        // 1100 wide afterwards, which matters to a caller that takes another picture.
        for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
            world.router->outlet()->resize(size);
            save(world.router->outlet(), QStringLiteral("%1-%2").arg(name).arg(size.width()), language);
        }
    }

    // Needs a world that has already joined its room. The three people differ on purpose: Bruno
    // has a camera, a microphone and an encrypted connection, Chen a picture address, and Dana a
    // microphone but no camera, each with another connection quality.
    static void withPeople(RoomWorld &world)
    {
        // The users are registered before anyone joins, so a lookup set off by a join can already
        // find them.
        world.users.insert(QStringLiteral("bruno"), user(QStringLiteral("bruno")));
        UserData chen = user(QStringLiteral("chen"), QStringLiteral("http://images/chen.png"));
        world.users.insert(QStringLiteral("chen"), chen);
        world.users.insert(QStringLiteral("dana"), user(QStringLiteral("dana")));
        RoomParticipant bruno = remote(QStringLiteral("bruno"), 100,
                                       {camera(QStringLiteral("bruno")), microphone(QStringLiteral("bruno"))});
        bruno.connectionQuality = ConnectionQuality::excellent;
        bruno.isEncrypted = true;
        RoomParticipant chenInRoom = remote(QStringLiteral("chen"), 200,
                                            {camera(QStringLiteral("chen"), true), microphone(QStringLiteral("chen"))});
        chenInRoom.connectionQuality = ConnectionQuality::good;
        RoomParticipant dana = remote(QStringLiteral("dana"), 300, {microphone(QStringLiteral("dana"), true)});
        dana.connectionQuality = ConnectionQuality::poor;
        world.room()->join(bruno);
        world.room()->join(chenInRoom);
        world.room()->join(dana);
        world.room()->speak(QStringLiteral("bruno"), 0.8, 5000);
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        // Recording starts after the application is set up, so a warning from the setup itself
        // does not count against the pages.
        screenshotkit::recordWarnings();
        m_out = screenshotkit::outputDir();
        // Creates the output folder along with any missing parents, since saving an image does not
        // create folders.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
    }

    void cleanupTestCase()
    {
        // The language settings are one instance for the whole process, so English is put back
        // before the run ends.
        testkit::awaitTask(LanguageSettings::instance().setLanguage(AppLocale::en, false));
        screenshotkit::stopRecordingWarnings();
        QVERIFY2(screenshotkit::recordedWarnings().isEmpty(), qPrintable(screenshotkit::recordedWarnings().join('\n')));
    }

    void liveRoomCard()
    {
        // The viewer's id equals the match's user, "owner", so the card is drawn for the owner of
        // a running match. The page is declared after the world and so is destroyed before it.
        inBothLanguages([this](AppLocale language) {
            RoomWorld world;
            MatchData match;
            match.id = QStringLiteral("m1");
            match.user = QStringLiteral("owner");
            match.status = MatchStatus::running;
            QWidget page;
            screenshotkit::showOnBackdrop(
                page, new LiveRoomCard(match, QStringLiteral("owner"), {world.liveKit, {}, {}, QString()}),
                QSize(900, 80), screenshotkit::Margins::layouts);
            save(&page, QStringLiteral("room-card"), language);
        });
    }

    void pageInEachStatus()
    {
        // Each status has a block and a world of its own, so nothing of one connection carries
        // over into the next picture.
        inBothLanguages([this](AppLocale language) {
            const LiveRoomJoinOptions options{QStringLiteral("ws://media"), QStringLiteral("token")};
            {
                RoomWorld world;
                world.router->push(QStringLiteral("/room"));
                savePage(world, QStringLiteral("room-page-initial"), language);
            }
            {
                RoomWorld world;
                // The hold has to be in place before the connect event is added. It stops the
                // attempt at its connect step, so the page stays in the connecting status for both
                // sizes.
                world.factory->holdAt(ScriptedStep::connect);
                world.liveKit->add(LiveKitConnectEvent{options});
                world.router->push(QStringLiteral("/room"));
                savePage(world, QStringLiteral("room-page-connecting"), language);
            }
            {
                RoomWorld world;
                QVERIFY(world.join());
                world.liveKit->add(LiveKitDisconnectEvent{});
                // Events are handled asynchronously. The page is opened only once the status has
                // changed, so the picture cannot show the room that was just left.
                QVERIFY(QTest::qWaitFor([&] { return world.liveKit->state().status == LiveKitStatus::disconnected; }));
                world.router->push(QStringLiteral("/room"));
                savePage(world, QStringLiteral("room-page-disconnected"), language);
            }
            {
                RoomWorld world;
                // The failure is scripted before the connect event, for the attempt reads the
                // script as it runs.
                world.factory->failAt(ScriptedStep::connect, QStringLiteral("refused"));
                world.liveKit->add(LiveKitConnectEvent{options});
                QVERIFY(QTest::qWaitFor([&] { return world.liveKit->state().status == LiveKitStatus::error; }));
                world.router->push(QStringLiteral("/room"));
                savePage(world, QStringLiteral("room-page-error"), language);
            }
        });
    }

    void stageAloneWithOthersAndWithAScreen()
    {
        inBothLanguages([this](AppLocale language) {
            {
                RoomWorld world;
                QVERIFY(world.join());
                world.router->push(QStringLiteral("/room"));
                savePage(world, QStringLiteral("room-stage-alone"), language);
            }
            {
                RoomWorld world;
                QVERIFY(world.join());
                world.router->push(QStringLiteral("/room"));
                withPeople(world);
                // Four stands for the local user and the three people who joined.
                QVERIFY(world.settled(4));
                // The local camera and microphone on.
                auto *page = qobject_cast<LiveRoomPage *>(world.router->currentPage());
                page->stage()->controls()->enableAudio();
                page->stage()->controls()->enableVideo();
                // Turning the camera on takes a few turns of the event loop, so the test waits
                // until its button reports itself active.
                QVERIFY(QTest::qWaitFor([&] { return page->stage()->controls()->cameraSelect()->active(); }));
                // The stage's animations settle before the picture.
                QTest::qWait(250);
                savePage(world, QStringLiteral("room-stage-three"), language);
                // The camera's device menu over the stage.
                world.router->outlet()->resize(1280, 800);
                // savePage() left the outlet 1100 wide. It is back at 1280 here, and its layout
                // must be finished before the menu opens over it.
                settle();
                page->stage()->controls()->cameraSelect()->openMenu();
                DropdownMenu *menu = page->stage()->controls()->cameraSelect()->menu()->menu();
                QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
                // Only the menu widget is grabbed, so the stage behind it is not in this picture.
                save(menu, QStringLiteral("room-device-menu"), language);
                menu->hide();
            }
            {
                RoomWorld world;
                QVERIFY(world.join());
                world.router->push(QStringLiteral("/room"));
                withPeople(world);
                // The screen is published under Dana's id, so she has to be in the room first,
                // which withPeople() sees to.
                world.room()->publish(
                    QStringLiteral("dana"),
                    publication(QStringLiteral("TR_screen_dana"), TrackKind::video, TrackSource::screenShare));
                // Five now: the four participants, plus Dana's shared screen, which counts
                // separately.
                QVERIFY(world.settled(5));
                savePage(world, QStringLiteral("room-stage-screen-share"), language);
            }
        });
    }

    void sideBarControls()
    {
        inBothLanguages([this](AppLocale language) {
            RoomWorld world;
            QVERIFY(world.join());
            // Both states share one joined world, but each gets a new page that is destroyed at
            // the end of its pass. The state is set before the controls are shown.
            for (const bool expanded : {false, true}) {
                QWidget page;
                auto *controls = new SidebarRoomControls(world.liveKit, world.router.get());
                controls->setExpanded(expanded);
                screenshotkit::showOnBackdrop(page, controls, expanded ? QSize(250, 130) : QSize(80, 70));
                save(&page,
                     QStringLiteral("room-sidebar-%1")
                         .arg(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed")),
                     language);
            }
        });
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below it.
QTEST_MAIN(TestRoomScreenshots)
#include "test_room_screenshots.moc"
