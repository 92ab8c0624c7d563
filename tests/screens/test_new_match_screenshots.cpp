// Renders the new-match wizard's three steps, the form with invitees and the LAN switch, and a
// sheet of the game and platform cards, in both languages at two window widths, and fails when
// any of them makes Qt warn. scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set.

#include "components/media/game_image_card.h"
#include "components/platforms/match_platforms.h"
#include "components/platforms/platform_badge.h"
#include "components/platforms/platform_pick_chip.h"
#include "i18n/language_settings.h"
#include "models/user_profile.h"
#include "platform/service_locator.h"
#include "screens/new_match/game_search_step.h"
#include "screens/new_match/new_match_page.h"
#include "screens/new_match_kit.h"
#include "screens/page_test_kit.h"
#include "screens/settings_page_kit.h"
#include "services/match_service.h"
#include "services/rawg_service.h"
#include "services/service_test_kit.h"
#include "services/user_service.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QtTest>

#include <functional>

// The fake server, the stored token, the profile and the holders are set up once and shared by the
// slots, so whatever one slot puts into the holders is still there for the next. Warnings are
// gathered over the whole run and judged only at its end.
class TestNewMatchScreenshots : public QObject
{
    Q_OBJECT

private:
    // Plays both the backend and the game database, since context() passes its address for each.
    // Declared first, so it is destroyed after everything that may still talk to it.
    FakeRestServer m_server;
    QDir m_out;
    std::shared_ptr<kit::MemorySecureStore> m_storage = std::make_shared<kit::MemorySecureStore>();
    newmatchkit::ManualTimers m_timers;
    // Made in initTestCase rather than here, so that the application, the configuration and the
    // storage exist before it does.
    std::unique_ptr<newmatchkit::Holders> m_holders;

    // Each page gets services of its own, but all pages share the one set of holders and timers.
    NewMatchContext context()
    {
        NewMatchContext c;
        m_holders->into(c);
        c.matchService = std::make_shared<MatchService>(m_storage);
        c.rawg = std::make_shared<RawgService>(m_server.url(), m_server.url());
        c.users = std::make_shared<UserService>(m_storage);
        c.delayed = m_timers.call();
        return c;
    }

    // Writes one picture for each language and width, so build and prepare each run four times per
    // call. Step 1 at the larger size gives a file name ending in "-1280x800.png". prepare gets
    // the page after it is shown, so it can work on live widgets.
    void render(const QString &name, const std::function<QWidget *()> &build,
                const std::function<void(QWidget *)> &prepare = {})
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            // The language is in place before build() runs, so the widgets are made with its texts
            // from the start.
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            for (const QSize size : {QSize(1280, 800), QSize(1100, 800)}) {
                // Owns the layout and the built widget through Qt's parent links, so each round
                // starts with nothing left from the one before.
                std::unique_ptr<QWidget> page(new QWidget);
                page->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(page.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(build());
                // Has to be set before show(): the page is then laid out and painted as a visible
                // one without a window appearing.
                page->setAttribute(Qt::WA_DontShowOnScreen);
                page->resize(size);
                page->show();
                if (prepare)
                    prepare(page.get());
                // Handling one batch of events can post more, such as layout requests after a
                // resize, so several passes are made.
                for (int pass = 0; pass < 5; ++pass)
                    QCoreApplication::processEvents();
                QTest::qWait(450); // the step's swap and the bars settle
                const QString file = m_out.filePath(QStringLiteral("%1-%2-%3x%4.png")
                                                        .arg(name, languageCode(language))
                                                        .arg(size.width())
                                                        .arg(size.height()));
                // A failed save returns from render alone: the remaining sizes of this name are
                // skipped, while the calling slot goes on to its next picture.
                QVERIFY2(page->grab().save(file), qPrintable(file));
                settingskit::closeOverlays(page.get());
            }
        }
    }

private slots:
    void initTestCase()
    {
        pagekit::setUpApplication(m_server);
        AppConfig::setValues({{QString::fromLatin1(configkeys::apiUrl), m_server.url()},
                              {QString::fromLatin1(configkeys::rawgApiKey), QStringLiteral("key")}});
        m_storage->values = {{QStringLiteral("token"), kit::storedToken}};
        // The services get this store directly and the locator hands out the same one, so both
        // routes read the same token.
        serviceLocator().registerSingleton<SecureStorage>(m_storage);
        m_holders = std::make_unique<newmatchkit::Holders>();
        UserProfile profile;
        profile.id = QStringLiteral("me");
        profile.platforms = {4, 187, 7, 186, 21};
        m_holders->profile->add(UserProfileSetEvent{profile});
        // Answers the latest-games list for whatever platform ends the path. For other paths
        // nullopt means this router has no reply of its own.
        m_server.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path.startsWith(QStringLiteral("/match/latest-games/"))) {
                QJsonArray games;
                const QStringList names{"Rocket League", "Fall Guys",   "Counter-Strike 2",
                                        "Apex Legends",  "Overwatch 2", "Among Us"};
                // Game ids run from 1000 to 1005, apart from the string ids "0" to "5". The null
                // background leaves the cards without a cover address, so the pictures depend on
                // no download.
                for (int i = 0; i < names.size(); ++i)
                    games << QJsonObject{{"_id", QString::number(i)},
                                         {"name", names.at(i)},
                                         {"background", QJsonValue()},
                                         {"slug", "s"},
                                         {"gameId", 1000 + i}};
                return ScriptedReply::json(games);
            }
            return std::nullopt;
        });
        m_out = screenshotkit::outputDir();
        // Making "." creates the output directory itself with any missing parents, and succeeds if
        // it is already there.
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // Comes last, so recording covers the rendering rather than the set-up above.
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase()
    {
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void wizardSteps()
    {
        // Each step's picture starts from a new page at the first step and is brought forward by
        // prepare.
        render(QStringLiteral("new-match-step1"), [this] { return new NewMatchPage(context()); });
        render(
            QStringLiteral("new-match-step2"), [this] { return new NewMatchPage(context()); },
            [](QWidget *page) {
                page->findChild<NewMatchWizard *>()->pickPlatform(4);
                // Waits until the reply has been turned into a list; otherwise the picture could
                // catch the loading state.
                QTRY_COMPARE(page->findChild<GameSearchStep *>()->shows(), GameSearchStep::Shows::latest);
            });
        render(
            QStringLiteral("new-match-step3"), [this] { return new NewMatchPage(context()); },
            [this](QWidget *page) {
                auto *wizard = page->findChild<NewMatchWizard *>();
                wizard->pickPlatform(4);
                // Picking the game directly skips the search, so this step needs no reply from the
                // server.
                wizard->pickGame(RawgGame{QStringLiteral("Rocket League"), 1003, std::nullopt});
                m_holders->invitees->add(ChatUser{"u1", "Bruno Silva", "", "bruno"});
                m_holders->invitees->add(ChatUser{"u2", "Chen Wei", "", "chen"});
            });
        // The holders outlive the pages, so the two invitees are removed before another slot runs.
        m_holders->invitees->clear();
    }

    void cardSheet()
    {
        render(QStringLiteral("new-match-cards"), [] {
            auto *sheet = new QWidget;
            auto *grid = new QGridLayout(sheet);
            grid->setSpacing(16);
            // Three cases for the title: a short one, none at all, and one too long for the card.
            const QStringList titles{"Rocket League", "",
                                     "A very long game title that needs more than four lines "
                                     "of text to be shown whole on its card"};
            for (int i = 0; i < titles.size(); ++i) {
                auto *card = new GameImageCard(nullptr, 12, sheet);
                card->setGame(titles.at(i), QString());
                card->setMinimumSize(260, 150);
                // Only the first card gets a corner badge, so the sheet shows cards both with and
                // without one.
                if (i == 0)
                    card->setCornerWidget(PlatformBadge::forPlatform(4));
                grid->addWidget(card, 0, i);
            }
            auto *badges = new QHBoxLayout;
            for (int id : {187, 186, 7, 4, 21, 80})
                badges->addWidget(PlatformBadge::forPlatform(id, sheet));
            badges->addStretch(1);
            grid->addLayout(badges, 1, 0, 1, 3);
            auto *chips = new QHBoxLayout;
            // The entry is dereferenced directly, so an id added here must have one in the
            // catalogue.
            for (int id : {17, 186, 10, 4, 21})
                chips->addWidget(new PlatformPickChip(*catalogueEntry(id), sheet));
            chips->addStretch(1);
            grid->addLayout(chips, 2, 0, 1, 3);
            // Row 3 is empty and takes the spare height, which keeps the cards, badges and chips
            // together at the top.
            grid->setRowStretch(3, 1);
            return sheet;
        });
    }
};

QTEST_MAIN(TestNewMatchScreenshots)
#include "test_new_match_screenshots.moc"
