// Renders the chat's message areas offscreen, in both languages, into PNG files: the match
// chat (groups, a day separator, an expanded long text, the open bubble menu, the mention
// list) and a user chat's messages with their ticks. Fails when any of them makes Qt warn.
// scripts/screenshots.sh runs it with TERVALIN_SCREENSHOT_DIR set.

#include "components/animation/entry_fade.h"
#include "components/style/app_theme.h"
#include "database/store_test_util.h"
#include "i18n/language_settings.h"
#include "platform/memory_secure_storage.h"
#include "repositories/repository_hub.h"
#include "screens/chat/chat_inputs.h"
#include "screens/chat/chat_style.h"
#include "screens/chat/mention_popup.h"
#include "screens/chat/message_composer.h"
#include "screens/chat/message_list.h"
#include "support/await_task.h"
#include "support/screenshot_kit.h"

#include "components/lists/keyed_list_view.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// This id has no row in the test store. It is what tells own messages from received ones, because
// message() and both lists compare creators with it.
const QString kMe = QStringLiteral("u-ana");
// A fixed evening, never the real time. Message dates are offsets from it and the lists get it as
// their clock, so day labels and times in the pictures do not change with the day of the run.
const QDateTime kNow = QDateTime(QDate(2026, 6, 10), QTime(18, 30));

// Builds one row from its creator: kMe becomes Ana, and every other id becomes Bruno, so a third
// speaker would need a change here. The pending flag sets only the send state and leaves the
// status alone, since a message still waiting to go out also has a status.
ChatMessageWithUser message(int i, const QString &creator, const QDateTime &date, const QString &content,
                            ChatMessageStatus status = ChatMessageStatus::read, bool pending = false)
{
    ChatMessageWithUser row;
    row.message.id = QStringLiteral("m%1").arg(i);
    row.message.creator = creator;
    row.message.date = date;
    row.message.content = content;
    row.message.status = status;
    row.message.sendState = pending ? SendState::pending : SendState::confirmed;
    row.message.conversation = QStringLiteral("m-1");
    row.user.id = creator;
    row.user.name = creator == kMe ? QStringLiteral("Ana Ruiz") : QStringLiteral("Bruno Silva");
    row.user.username = creator == kMe ? QStringLiteral("ana") : QStringLiteral("bruno");
    return row;
}

// Written in reading order and returned reversed, as the list takes the newest first. Messages 1
// to 3 fall on 9 June from 17:30 to 17:33, and 4 to 6 on 10 June from 17:40 to 18:29, so the day
// separator belongs between m3 and m4. matchChat() addresses m4 by its id, so renumbering has to
// be done there too.
QList<ChatMessageWithUser> conversation()
{
    const QString ben = QStringLiteral("u-bruno");
    const QString longText = QStringLiteral(
        "Plan for Friday: we meet in the lobby at 20:45, warm up on the training map for ten minutes, then two "
        "rounds of doubles. Teams are drawn at the start. Bring a headset, voice is on. If you are late, ping "
        "@ana and she will hold your slot. The rules are at https://tervalin.test/rules and the bracket at "
        "www.tervalin.test/bracket. After the rounds we play free for all until someone gives up. Snacks are "
        "on me this time, drinks on Bruno. See you there, and do not forget to update the game before.");
    QList<ChatMessageWithUser> oldestFirst{
        message(1, ben, kNow.addDays(-1).addSecs(-3600), QStringLiteral("Are we still on for Friday?")),
        message(2, ben, kNow.addDays(-1).addSecs(-3500), QStringLiteral("I can host from 21:00.")),
        message(3, kMe, kNow.addDays(-1).addSecs(-3400), QStringLiteral("Yes! I made the match, you are invited.")),
        message(4, ben, kNow.addSecs(-3000), longText),
        message(5, kMe, kNow.addSecs(-2000), QStringLiteral("@bruno great, see you there")),
        message(6, kMe, kNow.addSecs(-60), QStringLiteral("On my way"), ChatMessageStatus::sent, true),
    };
    return QList<ChatMessageWithUser>(oldestFirst.rbegin(), oldestFirst.rend());
}

// One received message, then an own message for each tick: read, delivered, sent and pending. The
// last two share the status "sent" and differ only in their send state, so the picture shows
// whether the clock wins over the tick.
QList<ChatMessageWithUser> userConversation()
{
    const QString ben = QStringLiteral("u-bruno");
    QList<ChatMessageWithUser> oldestFirst{
        message(11, ben, kNow.addSecs(-4000), QStringLiteral("Did you get the invite?")),
        message(12, kMe, kNow.addSecs(-3900), QStringLiteral("Read it, thanks"), ChatMessageStatus::read),
        message(13, kMe, kNow.addSecs(-3800), QStringLiteral("Delivered, not read yet"), ChatMessageStatus::delivered),
        message(14, kMe, kNow.addSecs(-3700), QStringLiteral("Sent to the server"), ChatMessageStatus::sent),
        message(15, kMe, kNow.addSecs(-60), QStringLiteral("Still on its way"), ChatMessageStatus::sent, true),
    };
    return QList<ChatMessageWithUser>(oldestFirst.rbegin(), oldestFirst.rend());
}

} // namespace

class TestChatScreenshots : public QObject
{
    Q_OBJECT

    QDir m_out;
    // Declared before the hub, which is built on this database: members are destroyed in reverse
    // order, so the hub goes first.
    storetest::TempStore m_store;
    std::unique_ptr<RepositoryHub> m_hub;

    // Writes one picture, named after the page and the language, for example chat-match-en.png. A
    // failed check in here marks the test as failed but returns only from this helper, so the
    // caller goes on to its next step.
    void save(QWidget *page, const QString &name, AppLocale language)
    {
        // Handling one event can post others, such as a layout change that asks for a repaint, so
        // one pass may leave the page half arranged. No time is waited for here, so whatever runs
        // on a timer has to be finished before the call.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        QImage picture = page->grab().toImage();
        // Pop-ups are windows of their own: paint them in where they stand.
        QPainter painter(&picture);
        // Grabbing the page leaves out child widgets that are windows, although they are still its
        // descendants as objects. The search finds only those, so a pop-up has to have the page
        // among its ancestors to get into the picture, and whatever reaches past the page's edge
        // is cut off.
        for (QWidget *popup : page->findChildren<QWidget *>()) {
            if (popup->isWindow() && popup->isVisible())
                painter.drawPixmap(page->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        painter.end();
        const QString file = m_out.filePath(QStringLiteral("%1-%2.png").arg(name, languageCode(language)));
        QVERIFY2(picture.save(file), qPrintable(file));
    }

    // The page counts as shown, so its children are laid out and report themselves visible, yet no
    // window appears on the screen. The caller owns it, and everything parented to it goes with it
    // at the end of each language's turn.
    std::unique_ptr<QWidget> window()
    {
        auto page = std::make_unique<QWidget>();
        page->setAutoFillBackground(true);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(720, 800);
        return page;
    }

private slots:
    void initTestCase()
    {
        // save() does not wait for animations, so this is set before the first page is built.
        EntryFade::setInstant(true);
        applyAppTheme(*qApp);
        m_out = screenshotkit::outputDir();
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_hub = RepositoryHub::create(m_store.db(), {std::make_shared<MemorySecureStorage>(), {}});
        // The two players who can be mentioned. Both usernames start with "b", so the "@b" typed
        // in matchChat() fits both of them.
        for (const auto &[id, username] : {std::pair{"u-bruno", "bruno"}, std::pair{"u-beatriz", "beatriz"}}) {
            UserCompanion user;
            user.id = QString::fromLatin1(id);
            user.name = QString::fromLatin1(username).toUpper();
            user.username = QString::fromLatin1(username);
            user.thumb = QString();
            user.image = QString();
            user.lastUpdated = QDateTime::currentDateTime().addYears(1);
            user.subscriptionStatus = SubscriptionStatus::free;
            testkit::awaitTask(m_store.db().insertOrUpdate(user));
        }
        // Started last, so the check in cleanupTestCase() is about the pages and not about the
        // set-up above.
        screenshotkit::recordWarnings();
    }

    void cleanupTestCase()
    {
        const QStringList warnings = screenshotkit::finishRun();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // Takes four pictures of one page for each language. The steps build on each other: the text
    // expanded for the second picture stays expanded in the later ones. Both widgets get a null
    // service, and the typed text is never submitted.
    void matchChat()
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            // Awaited before the page is built, so that its widgets are created with their texts
            // in this language.
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            MatchData match;
            match.id = QStringLiteral("m-1");
            match.user = QStringLiteral("u-bruno");
            match.joined = QStringList{kMe, QStringLiteral("u-bruno"), QStringLiteral("u-beatriz")};
            match.status = MatchStatus::waiting;
            auto page = window();
            auto *layout = new QVBoxLayout(page.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *list = new MessageList(MessageListKind::match, kMe, nullptr, page.get());
            list->setClock([] { return kNow; });
            auto *input = new MatchChatInput(nullptr, &m_hub->userRepository(), match, kMe, nullptr, page.get());
            layout->addWidget(list, 1);
            layout->addWidget(input);
            page->show();
            list->setMessages(conversation());
            save(page.get(), QStringLiteral("chat-match"), language);

            // The long text expanded through its "Show more".
            const int row = list->model().rowOf(QStringLiteral("m4"));
            // Emits the view's signal instead of clicking at a point, so the step does not depend
            // on where the layout puts the link. The row's flag is checked first, as an unchanged
            // picture would not fail by itself.
            emit list->view()->hitAreaClicked(QStringLiteral("m4"), MessageLayout::moreArea, QString());
            QVERIFY(list->model().row(row).expanded);
            save(page.get(), QStringLiteral("chat-match-expanded"), language);

            // The bubble menu of the newest received message.
            const QRect rect = list->view()->visualRect(list->model().index(row, 0));
            // m5 and m6 are own messages, which makes m4 the newest received one. Its rectangle
            // was measured after the expansion, so the centre is that of the taller bubble.
            list->openMenu(QStringLiteral("m4"), rect.center());
            save(page.get(), QStringLiteral("chat-match-menu"), language);
            // save() paints every visible pop-up below the page, so a menu left open would also
            // stand in the mention picture.
            for (QWidget *menu : page->findChildren<QWidget *>(QStringLiteral("messageMenu")))
                menu->close();

            // The mention list under a typed "@b".
            QTRY_VERIFY(input->candidates().size() == 2);
            input->composer()->setFocus();
            QTest::keyClicks(input->composer(), QStringLiteral("see you @b"));
            QTRY_VERIFY(input->mentions() && input->mentions()->isVisible());
            save(page.get(), QStringLiteral("chat-match-mentions"), language);
        }
    }

    // Needs only the list, with no input and no stored users, because the rows carry their own
    // names.
    void userChatTicks()
    {
        for (AppLocale language : {AppLocale::en, AppLocale::es}) {
            testkit::awaitTask(LanguageSettings::instance().setLanguage(language, false));
            auto page = window();
            auto *layout = new QVBoxLayout(page.get());
            auto *list = new MessageList(MessageListKind::user, kMe, nullptr, page.get());
            list->setClock([] { return kNow; });
            layout->addWidget(list);
            page->show();
            list->setMessages(userConversation());
            save(page.get(), QStringLiteral("chat-user-ticks"), language);
        }
    }
};

QTEST_MAIN(TestChatScreenshots)
#include "test_chat_screenshots.moc"
