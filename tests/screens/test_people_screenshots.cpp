// Renders the people and notifications screens offscreen, in both languages, into PNG files:
// the profile in each relation, the report dialog, search results, the bell at 0, 3 and 9+,
// its drop-down and the notifications page. scripts/screenshots.sh runs it with
// TERVALIN_SCREENSHOT_DIR set; it fails when a screen makes Qt warn.
#include "blocs/notifications/notifications_bloc.h"
#include "i18n/language_settings.h"
#include "repositories/notification_repository.h"
#include "repositories/repo_test_kit.h"
#include "screens/notifications/notification_bell_icon.h"
#include "screens/notifications/notifications_bell.h"
#include "screens/notifications/notifications_dropdown.h"
#include "screens/notifications/notifications_list_view.h"
#include "screens/notifications/notifications_page.h"
#include "screens/notifications_kit.h"
#include "screens/people/report_user_dialog.h"
#include "screens/people/user_profile_page.h"
#include "screens/people/user_search_page.h"
#include "screens/people/user_search_results.h"
#include "services/reports_service.h"
#include "services/user_service.h"
#include "support/await_task.h"
#include "support/fake_bloc_clock.h"
#include "support/screenshot_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"

namespace {

// Connection counts as in profiles(): 0 none, 1 requested, 2 pending, 3 partner, 4 blocked; alice,
// with 3 in the search results, is thus a partner.
QJsonObject userJson(const QString &id, const QString &name, int connection)
{
    return {{"_id", id},
            {"name", name},
            {"username", id.toLower()},
            {"thumb", ""},
            {"image", ""},
            {"connection", connection},
            {"subscription_status", 0}};
}

// Sets title, read and path on top of the kit's notification; insert() replaces a key already
// there, so these values win. The age counts from the real clock: minutesAgo 5 means 300 seconds
// before now.
QJsonObject note(const QString &id, int type, int minutesAgo, const QString &title, const QString &sender, bool read)
{
    QJsonObject json
        = repotest::notificationJson(id, QDateTime::currentDateTime().addSecs(-60 * minutesAgo), sender, type);
    json.insert(QStringLiteral("title"), title);
    json.insert(QStringLiteral("read"), read);
    json.insert(QStringLiteral("path"), QStringLiteral("m-") + id);
    return json;
}

} // namespace

// Each test sets the server's reply, puts a page into frame(), waits for its data and hands the
// window to save(). Server, database and repository are shared by the whole run.
class TestPeopleScreenshots : public QObject
{
    Q_OBJECT

    repotest::Fixture m_f;
    // Made by the first init() and kept, because the blocs refer to it without owning it. Declared
    // after the fixture, it is destroyed while the fixture's database still exists.
    std::unique_ptr<NotificationRepository> m_repository;
    QDir m_out;
    // Contexts carry this as a raw pointer, so the pages of one test must be gone before the next
    // init() replaces it.
    std::unique_ptr<Router> m_router;

    PeopleContext people()
    {
        PeopleContext c;
        c.invoke = [](const QString &, SocketData) {};
        c.router = m_router.get();
        c.users = std::make_shared<const UserService>(m_f.storage);
        c.reports = std::make_shared<const ReportsService>(m_f.storage);
        // Runs the call at once, whatever the delay, so it is finished before delayed() returns
        // and no picture waits for it.
        c.delayed = [](QObject *, std::chrono::milliseconds, std::function<void()> call) { call(); };
        return c;
    }

    // A holder over the fixture's store, loaded with `unread` unread of `count` notifications.
    std::shared_ptr<NotificationsBloc> notifications(int count, int unread)
    {
        NotificationRepository &repository = *m_repository;
        // Ids such as r0 and i1 return in later calls, and bells() calls this several times in one
        // test; without emptying the store, old read flags could mix with the new list.
        testkit::awaitTask(repository.deleteAll());
        // Stored senders: the store asks the backend for none.
        for (const QString &sender : {QStringLiteral("dana"), QStringLiteral("bruno")})
            m_f.await(m_f.db().insertOrUpdate(repotest::storedUser(sender, m_f.now.addSecs(3600),
                                                                   sender == u"dana" ? "Dana Okafor" : "Bruno Silva")));
        QJsonArray list;
        const QStringList games{QStringLiteral("Friday ranked doubles"), QStringLiteral("Mario Kart cup night"),
                                QStringLiteral("Retakes practice")};
        // The index sets age and read flag: with unread 3, entries 0, 1 and 2 are the newest and
        // unread. Of 14 entries, 0, 4, 8 and 12 are type 1 from dana; 3 and 13 are type 0, while 8
        // also leaves 3 when divided by 5 but is taken by the first branch.
        for (int i = 0; i < count; ++i) {
            if (i % 4 == 0)
                list.append(note(QStringLiteral("r%1").arg(i), 1, i, QStringLiteral("dana"), QStringLiteral("dana"),
                                 i >= unread));
            else
                list.append(note(QStringLiteral("i%1").arg(i), i % 5 == 3 ? 0 : 2, i, games[i % 3],
                                 QStringLiteral("bruno"), i >= unread));
        }
        m_f.route("GET", QStringLiteral("/notifications"), list);
        auto bloc
            = std::make_shared<NotificationsBloc>([&repository]() -> NotificationRepository & { return repository; });
        bloc->setClock(std::make_shared<FakeBlocClock>());
        bloc->add(NotificationsLoadEvent{true});
        // Any status but initial ends the wait. QVERIFY cannot stand here, as it returns without a
        // value; a timeout leaves a warning instead, and recorded warnings fail cleanupTestCase().
        if (!QTest::qWaitFor([&] { return bloc->state().status != BlocStatus::initial; }, 5000))
            qWarning("the notifications did not load");
        return bloc;
    }

    // A failed write marks the test as failed but returns only from here, so the caller goes on to
    // its next picture.
    void save(QWidget *widget, const QString &name, AppLocale language)
    {
        // Handling one event can post another, such as a layout request, so a single pass could
        // grab a widget that is half laid out.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        const QString file = m_out.filePath(QStringLiteral("%1-%2.png").arg(name, languageCode(language)));
        QVERIFY2(widget->grab().save(file), qPrintable(file));
    }

    // A window-sized frame, as the signed-in content area paints it.
    std::unique_ptr<QWidget> frame(QWidget *content, QSize size = QSize(1280, 800))
    {
        auto window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        // The layout makes the window the content's parent: deleting the returned window deletes
        // the page, and the tests' raw page pointers hold only that long.
        layout->addWidget(content);
        // Must precede show(), which is still needed for the layout to take effect.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(size);
        window->show();
        return window;
    }

    template<typename Run>
    void inBothLanguages(Run run)
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            run(language);
            // Destroys objects given up with deleteLater() before the language changes again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private slots:
    void initTestCase()
    {
        notekit::setUpApplication();
        QVERIFY(m_f.start());
        m_out = screenshotkit::outputDir();
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        // Recording begins last, so warnings from the setup steps above are not held against the
        // screens.
        screenshotkit::recordWarnings();
    }

    void init()
    {
        m_f.reset();
        if (!m_repository)
            m_repository = std::make_unique<NotificationRepository>(m_f.db(), m_f.environment());
        m_router = notekit::plainRouter();
    }

    void cleanupTestCase()
    {
        // Goes first, so a warning from the router's destruction is still collected by
        // finishRun().
        m_router.reset();
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void profiles()
    {
        const QStringList relations{QStringLiteral("none"), QStringLiteral("requested"), QStringLiteral("pending"),
                                    QStringLiteral("partner"), QStringLiteral("blocked")};
        inBothLanguages([&](AppLocale language) {
            // The position in relations is also the number the server sends, so the order matters:
            // index 3 sends connection 3 and saves people-profile-partner. A failed check leaves
            // only the lambda, and the other language still runs.
            for (int connection = 0; connection < relations.size(); ++connection) {
                m_f.route("GET", QStringLiteral("/user/info/chen"),
                          userJson(QStringLiteral("chen"), QStringLiteral("Chen Wei"), connection));
                auto *page = new UserProfilePage(QStringLiteral("chen"), people());
                const auto window = frame(page);
                QTRY_VERIFY(page->user().has_value());
                save(window.get(), QStringLiteral("people-profile-") + relations[connection], language);
            }
        });
    }

    void reportDialog()
    {
        inBothLanguages([&](AppLocale language) {
            m_f.route("GET", QStringLiteral("/user/info/chen"),
                      userJson(QStringLiteral("chen"), QStringLiteral("Chen Wei"), 0));
            auto *page = new UserProfilePage(QStringLiteral("chen"), people());
            const auto window = frame(page);
            QTRY_VERIFY(page->user().has_value());
            page->openReport();
            QVERIFY(page->reportDialog());
            save(window.get(), QStringLiteral("people-report"), language);
            // Submitted with nothing filled in, so the second picture shows the dialog's answer to
            // an incomplete report.
            page->reportDialog()->submit();
            QTRY_VERIFY(!page->isSubmitting());
            save(window.get(), QStringLiteral("people-report-required"), language);
            page->reportDialog()->done(ModalBarrier::dismissed);
        });
    }

    void searchResults()
    {
        m_f.installRouter();
        // Gives any search text the same four users, one for each connection from 0 to 3, and
        // declines other paths.
        m_f.server.setRouter([](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (!request.path.startsWith(QStringLiteral("/api/user/search/")))
                return std::nullopt;
            return ScriptedReply::json(QJsonArray{userJson("alice", "Alice Moreau", 3),
                                                  userJson("alina", "Alina Park", 0), userJson("alan", "Alan Ruiz", 1),
                                                  userJson("aly", "Aly Khan", 2)});
        });
        inBothLanguages([&](AppLocale language) {
            auto *page = new UserSearchPage(people());
            const auto window = frame(page);
            QTest::keyClicks(page->searchForm()->input()->lineEdit(), QStringLiteral("al"));
            QTRY_COMPARE(page->showing(), UserSearchPage::Showing::results);
            save(window.get(), QStringLiteral("people-search"), language);
        });
    }

    void bells()
    {
        // Each count is the number of unread among the 14 loaded below, so 12 fits and stands for
        // the cases past nine.
        const QList<std::pair<int, QString>> counts{
            {0, QStringLiteral("0")}, {3, QStringLiteral("3")}, {12, QStringLiteral("9plus")}};
        inBothLanguages([&](AppLocale language) {
            for (const auto &[unread, name] : counts) {
                NotificationsContext context;
                context.bloc = notifications(14, unread);
                auto *bell = new NotificationsBell(context);
                auto *row = new QWidget;
                row->setFixedSize(240, 70);
                auto *layout = new QHBoxLayout(row);
                layout->addStretch(1);
                layout->addWidget(bell);
                const auto window = frame(row, QSize(280, 100));
                save(window.get(), QStringLiteral("notifications-bell-") + name, language);
            }
        });
    }

    void dropdownAndPage()
    {
        inBothLanguages([&](AppLocale language) {
            NotificationsContext context;
            context.bloc = notifications(9, 3);
            context.router = m_router.get();
            NotificationsDropdown dropdown(context);
            dropdown.setAttribute(Qt::WA_DontShowOnScreen);
            dropdown.show();
            QTRY_VERIFY(dropdown.listView()->showsTiles());
            save(&dropdown, QStringLiteral("notifications-dropdown"), language);
            dropdown.hide();

            // Uses the bloc already loaded for the drop-down, so both pictures draw on the same 9
            // entries.
            auto *page = new NotificationsPage(context);
            const auto window = frame(page);
            QTRY_VERIFY(page->listView()->showsTiles());
            save(window.get(), QStringLiteral("notifications-page"), language);
        });
    }
};

QTEST_MAIN(TestPeopleScreenshots)
#include "test_people_screenshots.moc"
